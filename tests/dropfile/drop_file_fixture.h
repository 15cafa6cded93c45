// A door directory with one drop file written by the test, read through ReadDropFile and
// written back through WriteDropFile, as the start-up and the exit do.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/fault.h"
#include "dropfile/drop_file_engine.h"
#include "session/session.h"
#include "tests/support/door_test.h"

// Lines joined, each followed by `ending`.
inline std::string Joined(const std::vector<std::string>& lines,
                          const std::string& ending = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + ending;
  return text;
}

class DropFileTest : public DoorTest {
 protected:
  // The configuration file names `name` (in its own letter case).
  void Name(const std::string& name) {
    name_ = name;
    session.dropFilePathAsWritten = name;
    session.dropFilePath = UpperCase(name);
  }
  void Read(const std::string& name, const std::string& text) {
    WriteFile(name, text);
    Name(name);
    ReadDropFile();
  }
  void Read(const std::string& name, const std::vector<std::string>& lines) {
    Read(name, Joined(lines));
  }
  // The exit's write with `remaining` minutes left; the file as it then stands.
  std::string WriteBack(int16_t remaining = 45) {
    session.minutesRemaining = remaining;
    WriteDropFile();
    return ReadFile(name_);
  }
  std::string RoundTrip(const std::string& name, const std::vector<std::string>& lines,
                        int16_t remaining = 45) {
    Read(name, lines);
    return WriteBack(remaining);
  }
  // The fault a read ends in; code 0 when it ends in none.
  Fault ReadFault(const std::string& name, const std::string& text) {
    try {
      Read(name, text);
    } catch (const Fault& fault) {
      return fault;
    }
    return Fault{0, 0};
  }

  std::string name_;
};
