/*
 * Defines the shared output state and a full table of default hooks, so a call through the table
 * works before a kernel installs its own.
 */
#include "terminal/output.h"

#include <string>

#include "platform/platform.h"

TerminalState terminal;

namespace {

void Nothing() {}
void NoPause(double) {}
const std::string& NoInput() {
  static const std::string none;
  return none;
}
void DiagnosticOnly(const std::string& line) {
  Os().Diagnostic(line);
}

}  // namespace

TerminalHooks terminalHooks = {Nothing, NoPause, Nothing, NoInput, Nothing, DiagnosticOnly};

void ResetTerminal() {
  // Installed hooks stay as they are.
  terminal = TerminalState{};
}
