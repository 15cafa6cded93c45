// The door's start-up over a fuzzed command line, configuration file, DOOR.SYS and
// environment: words split at line ends, then the files, in parts. Start-up either
// completes with a consistent session or ends by the door's own exits and faults.
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "fuzz/fuzz_support.h"
#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Only inputs whose paths cannot leave the scratch directory are run: a drop file is
// written back where it was found.
bool Confined(const std::vector<std::string>& words, const std::string& config) {
  if (!StaysInScratchDirectory(FirstLine(config))) return false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i == 0 ? !StaysInScratchDirectory(words[i]) : words[i].find("..") != std::string::npos) {
      return false;
    }
    std::string upper = UpperCase(words[i]);
    if (upper.compare(0, 2, "-D") == 0 && !StaysInScratchDirectory(words[i].substr(2))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = InputParts(data, size, 4);
  std::vector<std::string> words = SplitLines(parts[0]);
  if (!Confined(words, parts[1])) return 0;

  ScratchDirectory scratch;
  WriteScratchFile("tallymo.cfg", parts[1]);
  WriteScratchFile("DOOR.SYS", parts[2]);
  FreshDoor door;
  for (const std::string& line : SplitLines(parts[3])) {
    size_t equals = line.find('=');
    if (equals != std::string::npos)
      door.fake.SetEnv(line.substr(0, equals), line.substr(equals + 1));
  }
  try {
    SetCommandLine(words);
    StartDoor();
  } catch (const DoorExit&) {
    return 0;
  } catch (const Fault&) {
    return 0;
  }
  // A link word puts a caller on that link whatever the drop file says; only the serial
  // link takes locality and the port from the drop file.
  if (kernel.linkChoice.kind == LinkKind::kSerial) {
    FUZZ_CHECK(session.localMode == (session.connectSpeed == "LOCAL"),
               "local mode disagrees with the connect speed");
    FUZZ_CHECK(session.localMode || session.comPort >= 1, "remote run without a port");
  }
  FUZZ_CHECK(terminal.cursorRow >= 1 && terminal.cursorRow <= 25, "cursor row off the screen");
  FUZZ_CHECK(terminal.cursorColumn >= 1 && terminal.cursorColumn <= 80, "cursor column off");
  return 0;
}
