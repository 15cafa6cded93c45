// tallymo: the picture poll door, started by the BBS for one caller.
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "platform/posix_platform.h"
#include "poll/ballot.h"

int main(int argc, char** argv) {
  auto os = MakePosixPlatform();
  SetPlatform(os.get());
  SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  int code = RunDoorProgram(RunPoll);
  os->RestoreTerminal();
  return code;
}
