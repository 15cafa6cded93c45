/*
 * Holds the single kernel instance and lends the output layer kernel functions through
 * terminalHooks, at start-up and again after a reset.
 */
#include "kernel/kernel_state.h"

#include <string>

#include "dropfile/dropfile.h"
#include "dropfile/error_log.h"
#include "kernel/prompts.h"
#include "kernel/watch.h"
#include "terminal/output.h"

KernelState kernel;

namespace {

// The reference follows the global: later input or ResetKernel changes the text behind it.
const std::string& InputResult() {
  return kernel.inputResult;
}

}  // namespace

void InstallTerminalHooks() {
  // Matched by position, so the order must follow the hook fields.
  terminalHooks = {ServiceCarrierEvent, PauseSeconds,       PressEnterOrExit,
                   InputResult,         UpdateTimeCounters, SysopDiagnostic};
}

void ResetKernel() {
  kernel = KernelState{};
  // The start-up fills the drop-file readers' input anew.
  dropFileInput = DropFileInput{};
  InstallTerminalHooks();
}
