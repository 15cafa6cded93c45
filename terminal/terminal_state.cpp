#include "terminal/output.h"

#include <string>

TerminalState terminal;

namespace {

void Nothing() {}
void NoPause(double) {}
const std::string& NoInput() {
  static const std::string none;
  return none;
}

}  // namespace

TerminalHooks terminalHooks = {Nothing, NoPause, Nothing, NoInput, Nothing};

void ResetTerminal() {
  terminal = TerminalState{};
}
