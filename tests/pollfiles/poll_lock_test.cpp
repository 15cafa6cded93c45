#include "pollfiles/poll_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/fault.h"
#include "pollfiles/poll_files.h"
#include "tests/support/door_test.h"

namespace {

using PollLockTest = DoorTest;

struct flock WholeFile() {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return whole;
}

// Another process asks for the lock the classic way, without waiting: exit status 1 when
// it is taken.
int ChildFindsLockTaken() {
  pid_t child = fork();
  if (child == 0) {
    int fd = open(kPollLockFile, O_RDWR);
    struct flock whole = WholeFile();
    bool taken = fd >= 0 && fcntl(fd, F_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES);
    _exit(taken ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A sysop's tool holding tallymo.lck with a classic fcntl lock until it is let go.
class ClassicHolder {
 public:
  ClassicHolder() {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int fd = open(kPollLockFile, O_RDWR | O_CREAT, 0644);
      struct flock whole = WholeFile();
      char byte = fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      if (read(release[0], &byte, 1) < 0) _exit(2);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char byte = 0;
    held_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
  }
  ~ClassicHolder() {
    close(release_);
    waitpid(pid_, nullptr, 0);
  }
  bool Held() const { return held_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

TEST_F(PollLockTest, HeldLockExcludesOtherProcessesAndOtherHoldersHere) {
  {
    PollLock lock(0, nullptr);
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(ChildFindsLockTaken(), 1);
    PollLock second(0, nullptr);  // a second node in this process is turned away too
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(PollLockHolder(), getpid());
    EXPECT_EQ(ReadFile(kPollLockFile), std::to_string(getpid()) + "\r\n");
  }
  EXPECT_EQ(ChildFindsLockTaken(), 0);
  EXPECT_EQ(PollLockHolder(), std::nullopt);
  PollLock again(0, nullptr);
  EXPECT_TRUE(again.Held());
}

TEST_F(PollLockTest, ReadersShareTheLockAndOnlyKeepWritersOut) {
  {
    PollReadLock menu(0, nullptr);
    PollReadLock otherMenu(0, nullptr);  // two nodes drawing their menus at once
    ASSERT_TRUE(menu.Held());
    EXPECT_TRUE(otherMenu.Held());
    PollLock vote(0, nullptr);
    EXPECT_FALSE(vote.Held());
    EXPECT_EQ(PollLockHolder(), std::nullopt);  // a reader holds no node up for --check
  }
  PollLock vote(0, nullptr);
  ASSERT_TRUE(vote.Held());
  PollReadLock menu(0, nullptr);
  EXPECT_FALSE(menu.Held());
}

// A reader keeps its lock file open between draws; once another file is put in place of
// tallymo.lck it locks that one, the file the writers lock.
TEST_F(PollLockTest, ReaderLocksTheFileNowNamedWhenTheLockFileWasReplaced) {
  {
    PollReadLock menu(0, nullptr);
    ASSERT_TRUE(menu.Held());
  }
  WriteFile("copied.lck", "");
  ASSERT_EQ(rename("copied.lck", kPollLockFile), 0);
  PollLock vote(0, nullptr);
  ASSERT_TRUE(vote.Held());
  PollReadLock menu(0, nullptr);
  EXPECT_FALSE(menu.Held());
}

TEST_F(PollLockTest, WaitsThroughPausesForTheWholePatienceThenGivesUp) {
  ClassicHolder tool;
  ASSERT_TRUE(tool.Held());
  EXPECT_EQ(PollLockHolder(), tool.Pid());
  double paused = 0;
  int pauses = 0;
  PollLock lock(2, [&](double seconds) {
    paused += seconds;
    ++pauses;
  });
  EXPECT_FALSE(lock.Held());
  EXPECT_NEAR(paused, 2, 1e-9);
  EXPECT_GT(pauses, 1);  // many short tries, so a waiting door answers quickly
}

TEST_F(PollLockTest, LockLetGoDuringTheWaitIsTaken) {
  auto tool = std::make_unique<ClassicHolder>();
  ASSERT_TRUE(tool->Held());
  int pauses = 0;
  PollLock lock(20, [&](double) {
    if (++pauses == 3) tool.reset();
  });
  EXPECT_TRUE(lock.Held());
  EXPECT_EQ(pauses, 3);
}

TEST_F(PollLockTest, PauseThatEndsTheWaitLetsTheLockFileGo) {
  PollLock holder(0, nullptr);
  ASSERT_TRUE(holder.Held());
  struct HungUp {};
  EXPECT_THROW(PollLock(20, [](double) { throw HungUp{}; }), HungUp);
  // No descriptor was left behind holding anything.
  int open = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = 0;
    if (std::string(target) == dir + "/" + kPollLockFile) ++open;
  }
  EXPECT_EQ(open, 1);  // the holder's own
}

TEST_F(PollLockTest, LockFileThatCannotBeOpenedIsAFault) {
  ASSERT_EQ(mkdir(kPollLockFile, 0755), 0);
  try {
    PollLock lock(20, [](double) { ADD_FAILURE() << "no lock file to wait for"; });
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_NE(fault.code, 0);
  }
}

}  // namespace
