/*
 * Exercises the lock file calls, the removal of temporaries left by ended processes, and the error
 * results of removing and syncing files. The lock and the process id written in the file are
 * separate steps: a caller takes the lock, records itself, clears the record and closes.
 */
#include "platform/file_lock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/support/door_test.h"

namespace {

using FileLockTest = DoorTest;

// The id of a process that has ended and been reaped.
pid_t DeadPid() {
  // The child leaves through _exit so it runs none of the test program's exit handlers. Without
  // the waitpid it would stay a zombie and its id would still be in use.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(FileLockTest, SecondDescriptorWaitsAndSeesTheRecordedHolder) {
  FileError error = -1;
  int first = OpenLockFile("node.lck", error);
  ASSERT_EQ(error, 0);
  int second = OpenLockFile("node.lck", error);
  ASSERT_GE(second, 0);
  bool had = false;
  EXPECT_EQ(TryLockFile(first, had), 0);
  EXPECT_TRUE(had);
  // A lock held elsewhere is no error: the call returns 0 and reports the refusal through had.
  // Both descriptors belong to this process, so the lock must go by descriptor, not by process.
  EXPECT_EQ(TryLockFile(second, had), 0);
  EXPECT_FALSE(had);
  RecordLockHolder(first);
  EXPECT_EQ(ReadFile("node.lck"), std::to_string(getpid()) + "\r\n");
  EXPECT_EQ(LockFileHolder("node.lck"), getpid());
  ClearLockHolder(first);
  EXPECT_EQ(ReadFile("node.lck"), "");
  CloseLockFile(first);
  // An empty record gives no holder, just as a missing file does.
  EXPECT_EQ(LockFileHolder("node.lck"), std::nullopt);
  EXPECT_EQ(TryLockFile(second, had), 0);
  EXPECT_TRUE(had);
  CloseLockFile(second);
}

TEST_F(FileLockTest, LockFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
  ASSERT_EQ(mkdir("folder.lck", 0755), 0);
  // A plain open of a FIFO can block until its other end is opened, which would hang this test.
  ASSERT_EQ(mkfifo("fifo.lck", 0644), 0);
  for (const char* name : {"folder.lck", "fifo.lck"}) {
    FileError error = 0;
    EXPECT_EQ(OpenLockFile(name, error), -1) << name;
    EXPECT_NE(error, 0) << name;
  }
  EXPECT_EQ(LockFileHolder("missing.lck"), std::nullopt);
}

TEST_F(FileLockTest, DeadTemporariesGoFromTheFileFolderOnly) {
  std::string dead = std::to_string(DeadPid());
  ASSERT_EQ(mkdir("sub", 0755), 0);
  // The upper-case name must still match data.txt, since case is ignored.
  WriteFile("sub/.DATA.TXT.tmp-" + dead, "x");
  WriteFile("sub/.data.txt.tmp-" + std::to_string(getpid()), "x");
  WriteFile(".data.txt.tmp-" + dead, "x");
  RemoveDeadReplacementTemporaries("sub/data.txt");
  EXPECT_FALSE(FileExists("sub/.DATA.TXT.tmp-" + dead));
  EXPECT_TRUE(FileExists("sub/.data.txt.tmp-" + std::to_string(getpid())));
  EXPECT_TRUE(FileExists(".data.txt.tmp-" + dead));
}

TEST_F(FileLockTest, OneListingClearsTheDeadTemporariesOfEveryNamedFile) {
  std::string dead = std::to_string(DeadPid());
  std::string mine = std::to_string(getpid());
  for (const std::string& name : {".votes.dat.tmp-" + dead, ".VOTERS.DAT.tmp-" + dead,
                                  ".votes.dat.tmp-" + mine, ".other.dat.tmp-" + dead}) {
    WriteFile(name, "x");
  }
  // The empty folder name means the current directory here.
  RemoveDeadReplacementTemporaries("", {"votes.dat", "voters.dat"});
  EXPECT_FALSE(FileExists(".votes.dat.tmp-" + dead));
  EXPECT_FALSE(FileExists(".VOTERS.DAT.tmp-" + dead));
  EXPECT_TRUE(FileExists(".votes.dat.tmp-" + mine));
  EXPECT_TRUE(FileExists(".other.dat.tmp-" + dead));
}

TEST_F(FileLockTest, RemovingAMissingFileIsNoErrorButSyncingOneIs) {
  WriteFile("gone.dat", "x");
  EXPECT_EQ(SyncFile("gone.dat"), 0);
  EXPECT_EQ(RemoveFile("gone.dat"), 0);
  EXPECT_FALSE(FileExists("gone.dat"));
  EXPECT_EQ(RemoveFile("gone.dat"), 0);
  EXPECT_EQ(SyncFile("gone.dat"), 76);
  // The folder is empty despite its name, so RemoveFile refuses even an empty one.
  ASSERT_EQ(mkdir("full", 0755), 0);
  EXPECT_NE(RemoveFile("full"), 0);
}

}  // namespace
