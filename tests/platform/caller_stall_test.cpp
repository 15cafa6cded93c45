// A caller who stops reading: the door never blocks in a write, holds the caller's keys
// back while much is owed, and counts a link that takes nothing for the stall limit as gone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "platform/caller_link.h"
#include "platform/posix_platform.h"
#include "tests/platform/posix_helpers.h"

namespace {

double fakeNow = 1000;
double FakeClock() {
  return fakeNow;
}

// A stream socket pair with small buffers: the caller's end, sv[1], reads only when told.
class StalledCallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    int small = 4096;
    for (int fd : sv) {
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    fakeNow = 1000;
  }
  void TearDown() override {
    for (int fd : sv) close(fd);
  }
  // Everything the caller's end has been sent so far.
  std::string CallerReads() {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = recv(sv[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  static std::string Screens(size_t size) {
    std::string bytes;
    for (size_t n = 0; n < size; ++n) bytes += static_cast<char>('a' + n % 26);
    return bytes;
  }

  ScopedEnv headless{"TALLYMO_CONSOLE", "/dev/null"};
  int sv[2] = {-1, -1};
};

TEST_F(StalledCallerTest, LinkThatTakesNothingForTheStallLimitIsTheCarrierLoss) {
  CallerLink link;
  link.SetClock(FakeClock);
  link.SetStallLimit(240);
  link.Choose({LinkKind::kRawSocket, sv[0]});
  link.Open({1, 0, false, 3});
  ASSERT_EQ(send(sv[1], "AAAA", 4, 0), 4);
  link.Send(Screens(64 * 1024));  // the send returns: the rest is held
  ASSERT_GT(link.HeldOutput(), kBacklog);
  EXPECT_EQ(link.ReadByte(), 0) << "keys wait while the caller is owed a backlog";
  EXPECT_FALSE(link.HasData());

  fakeNow += 200;
  std::string taken = CallerReads();  // the caller reads a little at 200 s: the count restarts
  ASSERT_FALSE(taken.empty());
  link.Flush();
  fakeNow += 239;
  link.CheckStall();
  EXPECT_FALSE(link.CarrierLost());
  fakeNow += 1;
  link.CheckStall();
  EXPECT_TRUE(link.CarrierKnownLost());
  EXPECT_TRUE(link.TakeLossEvent());
  EXPECT_EQ(link.HeldOutput(), 0u);
  link.Send("more");
  EXPECT_FALSE(link.TakeLossEvent()) << "one loss, one event";
}

TEST_F(StalledCallerTest, HeldOutputLeavesInOrderOnceTheCallerReadsAndKeysComeBack) {
  auto os = MakePosixPlatform();
  os->ChooseLink({LinkKind::kRawSocket, sv[0]});
  os->SerialOpen({1, 0, false, 3});
  std::string screens = Screens(200 * 1024);
  for (size_t at = 0; at < screens.size(); at += 1000) os->SerialSend(screens.substr(at, 1000));
  ASSERT_EQ(send(sv[1], "V", 1, 0), 1);
  os->WaitForInput();  // returns with the second: the link has no room and the key waits
  EXPECT_EQ(os->SerialReadByte(), 0);
  EXPECT_FALSE(os->SerialCarrierLost());

  std::string got;
  for (int pass = 0; pass < 2000 && got.size() < screens.size(); ++pass) {
    got += CallerReads();
    os->Sleep(0.001);
  }
  EXPECT_TRUE(got == screens) << got.size() << " of " << screens.size() << " bytes";
  EXPECT_EQ(NextCallerByte(*os), 'V');
  EXPECT_FALSE(os->TakeCarrierLossEvent());
}

// A caller's hang-up is still seen while its keys are held back.
TEST_F(StalledCallerTest, HangUpIsSeenWhileTheCallerIsOwedABacklog) {
  auto os = MakePosixPlatform();
  os->ChooseLink({LinkKind::kRawSocket, sv[0]});
  os->SerialOpen({1, 0, false, 3});
  os->SerialSend(Screens(64 * 1024));
  os->Sleep(0);
  shutdown(sv[1], SHUT_RDWR);
  for (int pass = 0; pass < 3 && !os->SerialCarrierLost(); ++pass) os->WaitForInput();
  EXPECT_TRUE(os->SerialCarrierLost());
}

// -STDIO: a full output pipe never blocks the door, and standard output gets its own
// flags back at the end (the BBS shares that descriptor).
TEST(StdioStallTest, FullOutputPipeNeverBlocksAndFlagsComeBack) {
  int in[2], out[2], said[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(said), 0);
  const std::string screens(200 * 1024, 'x');  // far more than a pipe holds
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("TALLYMO_CONSOLE", "/dev/null", 1);
    auto os = MakePosixPlatform();
    os->ChooseLink({LinkKind::kStdio, -1});
    os->SerialOpen({1, 0, false, 3});
    os->SerialSend(screens);
    os->WaitForInput();
    bool nonBlocking = (fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0;
    [[maybe_unused]] ssize_t n = write(said[1], nonBlocking ? "y" : "n", 1);
    os->SerialClose();
    os->RestoreTerminal();
    _exit((fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) == 0 ? 0 : 1);
  }
  close(out[1]);
  // The door gets past its send and its wait while nobody reads its output.
  EXPECT_EQ(ReadUntil(said[0], "y"), "y");
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_TRUE(got == screens) << got.size() << " bytes";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {in[0], in[1], out[0], said[0], said[1]}) close(fd);
}

}  // namespace
