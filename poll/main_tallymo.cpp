// tallymo: the picture poll door, started by the BBS for one caller.
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "platform/console_viewer.h"
#include "platform/posix_platform.h"
#include "poll/ballot.h"

int main(int argc, char** argv) {
  // The sysop's own words, never a BBS door line (whose first word is the configuration).
  std::string first = argc > 1 ? argv[1] : "";
  if (first == "--attach") return AttachToNode(".", argc > 2 ? argv[2] : "");
  if (first == "--nodes") return ListNodes(".");
  auto os = MakePosixPlatform();
  SetPlatform(os.get());
  SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  int code = RunDoorProgram(RunPoll);
  os->RestoreTerminal();
  return code;
}
