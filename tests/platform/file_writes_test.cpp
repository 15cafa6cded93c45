#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/files.h"
#include "tests/support/door_test.h"

namespace {

using FileWritesTest = DoorTest;

constexpr uid_t kNobody = 65534;

std::set<std::string> Names() {
  std::set<std::string> names;
  DIR* listing = opendir(".");
  while (const dirent* entry = listing ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  if (listing) closedir(listing);
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info;
}

// Runs `step` in a child process that has given up root for `uid`; its exit status.
template <typename F>
int AsUser(uid_t uid, F step) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(99);
    _exit(step());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileWritesTest, TemporaryIsNamedForTheFileAndTheProcess) {
  EXPECT_EQ(ReplacementTemporaryPrefix("votes.dat"), ".votes.dat.tmp-");
  EXPECT_EQ(ReplacementTemporaryPrefix("/bbs/door/votes.dat"), "/bbs/door/.votes.dat.tmp-");
  // A leftover of an earlier process with this id, planted as a link, is replaced, and
  // what it pointed at stays untouched.
  WriteFile("victim", "keep");
  std::string stale = ".votes.dat.tmp-" + std::to_string(getpid());
  ASSERT_EQ(symlink("victim", stale.c_str()), 0);
  EXPECT_EQ(ReplaceFile("votes.dat", "1\r\n"), 0);
  EXPECT_EQ(ReadFile("victim"), "keep");
  EXPECT_EQ(ReadFile("votes.dat"), "1\r\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"victim", "votes.dat"}));
}

TEST_F(FileWritesTest, ReplacementKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  WriteFile("door.sys", "old");
  ASSERT_EQ(chown("door.sys", kNobody, kNobody), 0);
  ASSERT_EQ(chmod("door.sys", 0640), 0);
  EXPECT_EQ(ReplaceFile("door.sys", "new"), 0);
  struct stat info = StatOf("door.sys");
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile("door.sys"), "new");
}

// The BBS may give the door its drop file but not the right to create files beside it.
TEST_F(FileWritesTest, FileInALockedFolderIsRewrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(".", 0755), 0);
  WriteFile("door.sys", "old contents, longer than the new\r\n");
  ASSERT_EQ(chmod("door.sys", 0666), 0);
  WriteFile("locked.sys", "old");
  ASSERT_EQ(chmod("locked.sys", 0644), 0);
  ino_t inode = StatOf("door.sys").st_ino;

  EXPECT_EQ(AsUser(kNobody, [] { return ReplaceFile("door.sys", "new\r\n"); }), 0);
  EXPECT_EQ(ReadFile("door.sys"), "new\r\n");
  EXPECT_EQ(StatOf("door.sys").st_ino, inode);
  EXPECT_EQ(AsUser(kNobody, [] { return ReplaceFile("locked.sys", "new"); }), 70);
  EXPECT_EQ(ReadFile("locked.sys"), "old");
  EXPECT_EQ(AsUser(kNobody, [] { return ReplaceFile("fresh.sys", "x"); }), 70);
  EXPECT_EQ(Names(), (std::set<std::string>{"door.sys", "locked.sys"}));
}

// A dead process's id: a child that has ended and been reaped.
pid_t DeadProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A writer killed at its rename left its temporary; the next replacement of that file
// removes it, and only it.
TEST_F(FileWritesTest, ReplacementRemovesTemporariesOfDeadWriters) {
  std::string dead = ".DOOR.SYS.tmp-" + std::to_string(DeadProcess());
  std::string live = ".DOOR.SYS.tmp-" + std::to_string(getppid());
  std::string other = ".votes.dat.tmp-" + std::to_string(DeadProcess());
  for (const std::string& name : {dead, live, other}) WriteFile(name, "half");
  EXPECT_EQ(ReplaceFile("DOOR.SYS", "new\r\n"), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"DOOR.SYS", live, other}));
}

// A writer killed after the in-place rewrite has reserved its room and before it writes
// leaves the old file exactly as it was: same bytes, same size. The child is stopped and
// killed by this test as it leaves the reserving call.
TEST_F(FileWritesTest, KillAfterReservingLeavesTheOldBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string old = "old contents\r\n";
  ASSERT_EQ(chmod(".", 0755), 0);
  WriteFile("callinfo.bbs", old);
  ASSERT_EQ(chmod("callinfo.bbs", 0666), 0);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    _exit(ReplaceFile("callinfo.bbs", old + "one byte more, and then some\r\n"));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD);  // stops tell entry from exit
  bool reserving = false, reserved = false;
  while (!reserved && WIFSTOPPED(status)) {
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) break;
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) reserving = info.entry.nr == SYS_fallocate;
    reserved = info.op == PTRACE_SYSCALL_INFO_EXIT && reserving;
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ASSERT_TRUE(reserved) << "the rewrite reserved no room";
  EXPECT_EQ(StatOf("callinfo.bbs").st_size, static_cast<off_t>(old.size()));
  EXPECT_EQ(ReadFile("callinfo.bbs"), old);
}

// A full disk during that rewrite fails before any old byte changes. The small disk is a
// tmpfs in a mount namespace of the child's own.
TEST_F(FileWritesTest, FullDiskLeavesALockedFolderFileAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount and another user";
  const std::string old = "old contents of the drop file\r\n";
  ASSERT_EQ(chmod(".", 0755), 0);
  pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      _exit(98);
    }
    mkdir("small", 0755);
    if (mount("tmpfs", "small", "tmpfs", 0, "size=64k,mode=0755") != 0) _exit(97);
    std::ofstream("small/door.sys") << old;
    chmod("small/door.sys", 0666);
    std::ofstream("small/filler") << std::string(60 * 1024, 'x');  // the disk is all but full
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
    int error = ReplaceFile("small/door.sys", std::string(32 * 1024, 'n'));
    std::ifstream kept("small/door.sys");
    std::string after((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    _exit(error == 61 && after == old ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) >= 97) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the full disk tore the old file or was not reported";
}

}  // namespace
