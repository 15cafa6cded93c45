// `tallymo --nodes` when there is nothing to list: it says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console_viewer.h"
#include "pollfiles/poll_files.h"

namespace {

// The -1 also stands for a failed pipe or a child killed by a signal, so neither can pass for a
// real exit code.
struct ListRun {
  int exitCode = -1;
  std::string out, err;
};

// Reads to end of file, which comes only once every write end of the pipe is closed, and then
// closes fd itself.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// ListNodes(dir) in a child process; as user `uid` when that is not 0.
ListRun ListAs(const std::string& dir, uid_t uid) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  // Text still buffered here would be copied into the child and flushed into the captured output.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // The group goes first: after setuid the process is no longer root and could not change it.
    if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(99);
    int code = ListNodes(dir, DoorDirectoryProblem(dir));
    // _exit does not flush stdio, so without this the listing would be lost.
    std::fflush(nullptr);
    _exit(code);
  }
  // While the parent held these write ends open, ReadAll would never see the end.
  close(out[1]);
  close(err[1]);
  ListRun run;
  run.out = ReadAll(out[0]);
  run.err = ReadAll(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class NodeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tallymo-nodes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    chmod(dir.c_str(), 0755);  // another user may look in
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Touch(const std::string& name) const { std::ofstream{dir + "/" + name}; }

  std::string dir;
};

TEST_F(NodeListTest, DoorDirectoryWithoutNodesHasNoneRunning) {
  Touch("votes.dat");
  ListRun run = ListAs(dir, 0);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "No node is running in this door directory.\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(NodeListTest, OutsideADoorDirectorySaysSo) {
  ListRun run = ListAs(dir, 0);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tallymo: not a door directory: no sysop.cfg / votes.dat here\n");
}

TEST_F(NodeListTest, UnreadableNodesFolderIsPermissionDenied) {
  Touch("sysop.cfg");
  ASSERT_EQ(mkdir((dir + "/nodes").c_str(), 0700), 0);
  // Root reads any folder: then another user than the folder's owner asks.
  if (geteuid() != 0) chmod((dir + "/nodes").c_str(), 0);
  // Mode 0 stops an ordinary owner but not root, so as root the child becomes user 65534, whom the
  // 0700 folder shuts out.
  ListRun run = ListAs(dir, geteuid() == 0 ? 65534 : 0);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tallymo: cannot read nodes/: permission denied\n");
  // Lets TearDown look into the folder again to remove it.
  chmod((dir + "/nodes").c_str(), 0700);
}

}  // namespace
