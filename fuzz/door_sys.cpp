// The DOOR.SYS reader over any file a BBS (or a careless sysop) may leave, and the choice
// of the drop-file format by the configured name. A file that was read is written back
// and read again: the caller's data come back as they were.
#include <utility>
#include <string>
#include <vector>

#include "base/text.h"
#include "dropfile/dropfile.h"
#include "dropfile/session.h"
#include "fuzz/fuzz_support.h"
#include "kernel/kernel.h"

namespace {

// The caller's data as read, field by field, so a difference names its field.
using Caller = std::vector<std::pair<const char*, std::string>>;

Caller FromSession() {
  const DoorSession& s = session;
  return {{"userName", s.userName},
          {"city", s.city},
          {"homePhone", s.homePhone},
          {"dataPhone", s.dataPhone},
          {"password", s.password},
          {"userAlias", s.userAlias},
          {"comPortText", s.comPortText},
          {"graphicsMode", s.graphicsMode},
          {"logonTime", s.logonTime},
          {"connectSpeed", s.connectSpeed},
          {"securityLevel", std::to_string(s.securityLevel)},
          {"timesOn", std::to_string(s.timesOn)},
          {"minutesLeft", std::to_string(s.minutesLeft)},
          {"nodeNumber", std::to_string(s.nodeNumber)},
          {"comPort", std::to_string(s.comPort)},
          {"localDisplay", std::to_string(s.localDisplay)},
          {"userRecord", std::to_string(s.userRecord)}};
}

std::string Differences(const Caller& before, const Caller& after) {
  std::string text;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].second != after[i].second) {
      text += std::string(" ") + before[i].first + ": \"" + before[i].second + "\" -> \"" +
              after[i].second + "\"";
    }
  }
  return text;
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
  Caller first;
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
  Caller again = FromSession();
  if (lines < 52) {
    // An empty line 33 or 34 ends the written file there by the format's rule, so line
    // 36 (the alias) is not written back.
    std::erase_if(first, [](const auto& field) { return std::string(field.first) == "userAlias"; });
    std::erase_if(again, [](const auto& field) { return std::string(field.first) == "userAlias"; });
  }
  FUZZ_CHECK(again == first, "the written-back file reads differently:" + Differences(first, again));
  return 0;
}
