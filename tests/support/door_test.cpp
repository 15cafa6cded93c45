/*
 * Puts a door test into program-start state inside an empty directory of its own, and takes both
 * away afterwards. SetUp resets the shared globals, installs the fake platform and makes the
 * scratch directory current, so the relative names given to WriteFile and ReadFile resolve there.
 * Lines and Esc build expected bytes.
 */
#include "tests/support/door_test.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kernel/door_directory_rule.h"
#include "kernel/kernel.h"
#include "poll/ballot.h"
#include "pollfiles/poll_files.h"
#include "session/session.h"
#include "terminal/output.h"

void DoorTest::SetUp() {
  ResetSession();
  ResetTerminal();
  ResetKernel();
  ResetBallot();
  SetPlatform(&fake);
  SetDoorDirectoryRule(DoorDirectoryProblem);
  char buffer[4096];
  previousDir_ = getcwd(buffer, sizeof buffer) ? buffer : ".";
  char pattern[] = "/tmp/tallymo-test-XXXXXX";
  dir = mkdtemp(pattern);
  ASSERT_EQ(chdir(dir.c_str()), 0);
}

void DoorTest::TearDown() {
  SetPlatform(nullptr);
  // The directory has to be left before it is deleted; if the way back fails, the deletion is
  // skipped.
  if (chdir(previousDir_.c_str()) != 0) return;
  std::string command = "rm -rf '" + dir + "'";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
}

void DoorTest::BeAnsiCaller(bool localDisplay) {
  session.localMode = false;
  session.localDisplay = localDisplay;
  session.graphicsTerminal = true;
  session.ansiEnabled = true;
}

void DoorTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// A missing file reads as an empty string, the same as an empty one.
std::string DoorTest::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string Esc(const std::string& rest) {
  return "\x1b" + rest;
}
