// The fixture every door test starts from: program-start state, a fake platform and a
// fresh temporary directory as the door directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "platform/fake/fake_platform.h"

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The session of a remote caller whose terminal takes ANSI positioning and colour, with
  // the sysop's local display on or off.
  void BeAnsiCaller(bool localDisplay);

  // Writes a file in the door directory (bytes as given).
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name);
  // Runs `step` and expects it to end the program (DoorExit).
  template <typename F>
  void ExpectExit(F step) {
    bool exited = false;
    try {
      step();
    } catch (const DoorExit&) {
      exited = true;
    }
    EXPECT_TRUE(exited) << "the program was expected to end";
  }

  FakePlatform fake;
  std::string dir;  // the temporary door directory (the current directory during a test)

 private:
  std::string previousDir_;
};

// Text joined by CR LF, each line ended: Lines({"a","b"}) == "a\r\nb\r\n".
std::string Lines(std::initializer_list<std::string> lines);
// ESC as a visible marker for expectations: Esc("[1;1f") == "\x1b[1;1f".
std::string Esc(const std::string& rest);
