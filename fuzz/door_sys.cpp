// The DOOR.SYS reader over any file a BBS (or a careless sysop) may leave, and the choice
// of the drop-file format by the configured name. A file that was read is written back
// and read again: the caller's data come back as they were.
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "dropfile/dropfile.h"
#include "dropfile/session.h"
#include "fuzz/fuzz_support.h"
#include "kernel/kernel.h"

namespace {

struct Caller {
  std::string userName, city, homePhone, dataPhone, password, userAlias, comPortText;
  std::string graphicsMode, logonTime, connectSpeed;
  int32_t securityLevel;
  int16_t timesOn, minutesLeft, nodeNumber, comPort, localDisplay, userRecord;
  bool operator==(const Caller&) const = default;
};

Caller FromSession() {
  const DoorSession& s = session;
  return Caller{s.userName,     s.city,          s.homePhone, s.dataPhone,   s.password,
                s.userAlias,    s.comPortText,   s.graphicsMode, s.logonTime, s.connectSpeed,
                s.securityLevel, s.timesOn,      s.minutesLeft, s.nodeNumber, s.comPort,
                s.localDisplay, s.userRecord};
}

// Start-up through the configuration file; false when the door ended (its own exits and
// faults are expected outcomes).
bool Start() {
  try {
    SetCommandLine({"tallymo.cfg"});
    StartDoor();
    return true;
  } catch (const DoorExit&) {
  } catch (const Fault&) {
  }
  return false;
}

size_t LineCount(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = InputParts(data, size, 2);
  std::string name = parts[0].substr(0, parts[0].find_first_of("\r\n"));

  const DropFileFormat* format = FindDropFileFormat(UpperCase(name));
  if (format) {
    std::string upper = UpperCase(name);
    std::string tail = upper.size() > 12 ? upper.substr(upper.size() - 12) : upper;
    FUZZ_CHECK(tail.find(format->name) != std::string::npos, "format chosen by a name not there");
  }
  if (!StaysInScratchDirectory(name)) name = "DOOR.SYS";

  ScratchDirectory scratch;
  WriteScratchFile("tallymo.cfg", name + "\r\nHarbour Lights\r\nAda\r\nByron\r\n");
  WriteScratchFile("DOOR.SYS", parts[1]);
  Caller first{};
  {
    FreshDoor door;
    if (!Start() || session.dropFileType != kDoorSys) return 0;
    first = FromSession();
    session.minutesRemaining = session.minutesLeft;  // what the door writes back on line 19
    try {
      WriteDropFile();
    } catch (const Fault&) {
      return 0;
    }
  }
  std::string written = ReadScratchFile("DOOR.SYS");
  size_t lines = LineCount(written);
  FUZZ_CHECK(lines == 32 || lines == 33 || lines == 52, "written with " + std::to_string(lines) + " lines");
  FreshDoor door;
  FUZZ_CHECK(Start(), "the written-back file does not start the door");
  FUZZ_CHECK(FromSession() == first, "the written-back file reads differently");
  return 0;
}
