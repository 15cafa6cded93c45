#include "kernel/kernel.h"

#include <string>

#include "terminal/output.h"

KernelState kernel;

namespace {

const std::string& InputResult() {
  return kernel.inputResult;
}

}  // namespace

void InstallTerminalHooks() {
  terminalHooks = {ServiceCarrierEvent, PauseSeconds, PressEnterOrExit, InputResult,
                   UpdateTimeCounters};
}

void ResetKernel() {
  kernel = KernelState{};
  InstallTerminalHooks();
}
