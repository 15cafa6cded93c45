// A fresh copy of the shipped door directory per test, one caller's drop file in it, and
// the real tallymo binary started for that caller.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/poll_session.h"
#include "tests/support/door_process.h"

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override { files = PollFiles::Load(dir); }

  // Writes the caller's DOOR.SYS and configuration file and starts the door on `link`.
  std::unique_ptr<DoorProcess> Start(CallerLink link = CallerLink::kTelnetSocket) {
    std::string config = AddCaller(dir, caller);
    return StartWith(config, link);
  }
  std::unique_ptr<DoorProcess> StartWith(const std::string& config, CallerLink link) {
    return std::make_unique<DoorProcess>(DoorLaunchFor(TALLYMO_BINARY, dir, config, link));
  }

  DoorDirectory dir{TALLYMO_SOURCE_DIR "/door"};
  Caller caller;
  PollFiles files;
};
