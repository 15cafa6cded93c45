#include "terminal/output.h"

TerminalState terminal;

void ResetTerminal() {
  terminal = TerminalState{};
}
