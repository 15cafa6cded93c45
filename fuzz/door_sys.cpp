// The DOOR.SYS reader over any file a BBS (or a careless sysop) may leave, and the choice
// of the drop-file format by the configured name. A file that was read is written back
// and read again: the caller's data come back as they were.
#include <string>
#include <vector>

#include "base/text.h"
#include "dropfile/dropfile.h"
#include "fuzz/fuzz_support.h"
#include "kernel/kernel.h"
#include "session/session.h"

namespace {

// The caller's data as read, field by field with its line, so a difference names its field.
struct Field {
  size_t line;
  const char* name;
  std::string value;
  bool operator==(const Field&) const = default;
};
using Caller = std::vector<Field>;

Caller FromSession() {
  const DoorSession& s = session;
  return {{10, "userName", s.userName},
          {11, "city", s.city},
          {12, "homePhone", s.homePhone},
          {13, "dataPhone", s.dataPhone},
          {14, "password", s.password},
          {36, "userAlias", s.userAlias},
          {1, "comPortText", s.comPortText},
          {20, "graphicsMode", s.graphicsMode},
          {44, "logonTime", s.logonTime},
          {2, "connectSpeed", s.connectSpeed},
          {15, "securityLevel", std::to_string(s.securityLevel)},
          {16, "timesOn", std::to_string(s.timesOn)},
          {19, "minutesLeft", std::to_string(s.minutesLeft)},
          {4, "nodeNumber", std::to_string(s.nodeNumber)},
          {1, "comPort", std::to_string(s.comPort)},
          {6, "localDisplay", std::to_string(s.localDisplay)},
          {26, "userRecord", std::to_string(s.userRecord)}};
}

std::string Differences(const Caller& before, const Caller& after) {
  std::string text;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].value != after[i].value) {
      text += std::string(" ") + before[i].name + ": \"" + before[i].value + "\" -> \"" +
              after[i].value + "\"";
    }
  }
  return text;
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
    if (!StartFromConfiguration() || session.dropFileType != kDoorSys) return 0;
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
  // Lines past the format's 52 that the BBS wrote go back after them, as read.
  FUZZ_CHECK(lines == 32 || lines == 33 || lines >= 52,
             "written with " + std::to_string(lines) + " lines");
  FreshDoor door;
  FUZZ_CHECK(StartFromConfiguration(), "the written-back file does not start the door");
  Caller again = FromSession();
  // An empty line 33 or 34 ends the written file there by the format's rule: the
  // fields below it are not written back.
  auto notWritten = [lines](const Field& field) { return field.line > lines; };
  std::erase_if(first, notWritten);
  std::erase_if(again, notWritten);
  FUZZ_CHECK(again == first,
             "the written-back file reads differently:" + Differences(first, again));
  return 0;
}
