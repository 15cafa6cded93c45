// A PCBoard set-up in the test directory: PCBOARD.SYS, PCBOARD.DAT, the user file USERS
// and USERS.SYS, each replaceable by a test, read through ReadDropFile and written back
// through WriteDropFile as the start-up and the exit do.
#pragma once

#include <optional>
#include <string>

#include "dropfile/dropfile.h"
#include "kernel/kernel.h"
#include "session/session.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/dropfile/pcboard_images.h"

inline std::string PcKeyOf(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
inline const std::string kF3 = PcKeyOf(0x3D), kRight = PcKeyOf(0x4D), kLeft = PcKeyOf(0x4B);
inline const std::string kUp = PcKeyOf(0x48), kAltN = PcKeyOf(0x31);

// The files of one set-up; nullopt leaves a file out.
struct PcbFiles {
  std::optional<std::string> pcbSys = PcbSysImage().Bytes();
  std::optional<std::string> dat = PcboardDatText("USERS");
  std::optional<std::string> users = UserFileBytes();
  std::optional<std::string> usersSys = UsersSysImage().Bytes();
};

class PcboardTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    fake.SetTime(2024, 3, 5, 9, 15, 0);
  }

  void Arrange(const PcbFiles& files) {
    files_ = files;
    auto put = [this](const char* name, const std::optional<std::string>& bytes) {
      if (bytes) WriteFile(name, *bytes);
    };
    put("PCBOARD.SYS", files.pcbSys);
    put("PCBOARD.DAT", files.dat);
    put("USERS", files.users);
    put("USERS.SYS", files.usersSys);
  }
  // Format 1 reads no USERS.SYS when PCBOARD.DAT is there; it is left out unless asked.
  void ReadFormat1(PcbFiles files = PcbFiles{}, bool withUsersSys = false) {
    if (!withUsersSys) files.usersSys.reset();
    Arrange(files);
    Name("PCBOARD.SYS");
    ReadDropFile();
  }
  void ReadFormat2(const PcbFiles& files = PcbFiles{}) {
    Arrange(files);
    Name("USERS.SYS");
    ReadDropFile();
  }

  // What a session does before the exit writes: F3 (printer on), Right (level + 1), Up
  // (five minutes given), the poll's upper-cased name, and the time counters.
  void PlaySession() {
    RunSysopKey(kF3);
    RunSysopKey(kRight);
    RunSysopKey(kUp);
    session.userName = UpperCase(session.userName);
    session.minutesUsed = 12;
    session.minutesRemaining = 45;
  }

  // "" when every file the set-up had is exactly as written; else what differs first.
  std::string Unchanged() {
    std::string problems;
    auto check = [&](const char* name, const std::optional<std::string>& bytes) {
      if (!bytes) return;
      std::string difference = FirstDifference(ReadFile(name), *bytes);
      if (!difference.empty()) problems += std::string(name) + " " + difference + "; ";
    };
    check("PCBOARD.SYS", files_.pcbSys);
    check("PCBOARD.DAT", files_.dat);
    check("USERS", files_.users);
    check("USERS.SYS", files_.usersSys);
    return problems;
  }

  PcbFiles files_;
};
