// A remote caller on an ANSI terminal, the bytes the output layer sends for it, and the
// PC keys of the sysop's keyboard, shared by the input, watcher, prompt and chat tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/support/door_test.h"

class RemoteCallerTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    BeAnsiCaller(true);
    session.comPort = 1;
    session.keyboardTimeout = 240;
    session.userName = "JOHN CALLER";
    session.configBbsName = "Test BBS";
    session.doorTitle = "Tallymo";
    GiveMinutes(60);
    ArmCarrierTrap();
  }

  // The caller has `minutes` left from now on (the door started this minute).
  void GiveMinutes(int16_t minutes) {
    LocalTime now = fake.Now();
    session.doorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
    session.logonMinute = session.doorStartMinute;
    session.minutesLeft = minutes;
    session.minutesRemaining = minutes;
  }

  // A DOOR.SYS session, so that ending the door writes a drop file in the test directory.
  void UseDoorSys() {
    session.dropFileType = kDoorSys;
    session.dropFilePath = dir + "/DOOR.SYS";
    session.dropFilePathAsWritten = session.dropFilePath;
    session.comPortText = "COM1:";
    session.keptLines[2] = "19200";
  }
  std::vector<std::string> DropFileLines() {
    std::istringstream in(ReadFile("DOOR.SYS"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // One hot key, no echo, as the door's menus wait.
  void WaitHotKey(int32_t timeLimit = 0) {
    GetInput({.maxLength = 1, .timeLimit = timeLimit, .autoReturn = true});
  }
  // A line with echo in light green, as chat reads it.
  void ReadLine(int16_t maxLength = 0, bool autoReturn = true, int32_t timeLimit = 0) {
    GetInput({.maxLength = maxLength,
              .timeLimit = timeLimit,
              .echoForeground = Colour::kLightGreen,
              .autoReturn = autoReturn,
              .echo = true,
              .promptForeground = Colour::kLightCyan});
  }
};

// What PrintAt sends to an ANSI terminal: position, colour prefix, text, reset.
inline std::string Sgr(int foreground, int background) {
  static const char* const kForeground[] = {
      "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
      "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  static const char* const kBackground[] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  return "\x1b" + std::string(kForeground[foreground]) + kBackground[background];
}
inline std::string Pos(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f";
}
inline std::string Shown(int row, int column, int foreground, int background,
                         const std::string& text) {
  return Pos(row, column) + Sgr(foreground, background) + text + "\x1b[0m";
}

// Extended PC keys as the local keyboard delivers them: NUL and the scan code.
inline std::string PcKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
inline const std::string kUpKey = PcKey(0x48), kDownKey = PcKey(0x50);
inline const std::string kRightKey = PcKey(0x4D), kLeftKey = PcKey(0x4B);
inline const std::string kHomeKey = PcKey(0x47);
inline const std::string kF3Key = PcKey(0x3D), kF4Key = PcKey(0x3E), kF5Key = PcKey(0x3F);
inline const std::string kF7Key = PcKey(0x41), kF8Key = PcKey(0x42), kF9Key = PcKey(0x43);
inline const std::string kF10Key = PcKey(0x44);
inline const std::string kAltXKey = PcKey(0x2D), kAltNKey = PcKey(0x31);
inline const std::string kEscKey = "\x1b";
