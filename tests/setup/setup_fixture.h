// The fixture of tallyset's tests: a temporary door directory (the current directory)
// holding a copy of the shipped door files, and the menus driven by a script of answers.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>

#include "pollfiles/poll_lock.h"
#include "setup/menu.h"
#include "tests/support/door_test.h"

class SetupTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(TALLYMO_SOURCE_DIR "/door")) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), entry.path().filename());
    }
  }

  // Runs the main menu on `answers` as a script would (output not a terminal); what it
  // wrote. A SetupProblem passes through.
  std::string RunMenu(const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out;
    SetupConsole console(in, out, false, true);
    RunSetupMenu(console, World());
    return out.str();
  }

  SetupWorld World() {
    return SetupWorld{[this] { return now; }, [this](double seconds) { paused += seconds; }};
  }

  std::tm now = MakeTime(2024, 5, 1, 9, 30, 0);
  double paused = 0;  // seconds of waiting asked for; nothing really waits

  static std::tm MakeTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
  }
};

// Another process holding the poll's lock (a node counting a vote) until destroyed.
class LockHolder {
 public:
  LockHolder() {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);  // so the parent's close reads here as the end
      PollLock lock(0, [](double) {});
      char byte = lock.Held() ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      if (read(release[0], &byte, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char byte = 'n';
    held_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Held() const { return held_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};
