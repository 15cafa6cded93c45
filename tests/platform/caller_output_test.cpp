// How caller output reaches the wire: held until the door waits, then one write.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/caller_link.h"
#include "platform/posix_platform.h"
#include "tests/platform/posix_helpers.h"

namespace {

// A packet socket pair keeps the boundary of every write: one record per write().
class CallerOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    int big = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    os = MakePosixPlatform();
    os->ChooseLink({LinkKind::kRawSocket, sv[0]});
    os->SerialOpen({1, 0, false, 3});
  }
  void TearDown() override {
    os.reset();
    for (int fd : sv) {
      if (fd >= 0) close(fd);
    }
  }
  // The writes that reached the caller so far, one entry each.
  std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    std::string buffer(256 * 1024, '\0');
    for (;;) {
      ssize_t n = recv(sv[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n <= 0) return writes;
      writes.emplace_back(buffer.data(), static_cast<size_t>(n));
    }
  }

  ScopedEnv headless{"TALLYMO_CONSOLE", "/dev/null"};
  int sv[2] = {-1, -1};
  std::unique_ptr<Platform> os;
};

TEST_F(CallerOutputTest, AnswerLeavesInOneWriteWhenTheDoorWaits) {
  os->SerialSend("\x1b[2J");
  os->SerialSend("menu");
  os->Bell();  // the sysop's bell is no wait
  os->SerialSend("\x1b[5;2f1.] Ship");
  EXPECT_TRUE(Writes().empty());
  os->Sleep(0);
  EXPECT_EQ(Writes(), std::vector<std::string>{"\x1b[2Jmenu\x1b[5;2f1.] Ship"});
  os->SerialSend("more");
  ASSERT_EQ(send(sv[1], "k", 1, 0), 1);  // a key is there: the wait returns at once
  os->WaitForInput();
  EXPECT_EQ(Writes(), std::vector<std::string>{"more"});
  os->SerialSend("bye");
  os->SerialClose();  // released: nothing is left behind
  EXPECT_EQ(Writes(), std::vector<std::string>{"bye"});
}

// The answer to a caller's key begins at once; the rest of it is gathered for one write.
TEST_F(CallerOutputTest, AnswerToAKeyBeginsAtOnceAndTheRestLeavesInOneWrite) {
  ASSERT_EQ(send(sv[1], "R", 1, 0), 1);
  os->WaitForInput();
  ASSERT_EQ(os->SerialReadByte(), 'R');
  os->SerialSend("\x1b[2J");
  EXPECT_EQ(Writes(), std::vector<std::string>{"\x1b[2J"});
  os->SerialSend("menu");
  os->SerialSend("\x1b[5;2f1.] Ship");
  EXPECT_TRUE(Writes().empty());
  os->Sleep(0);
  EXPECT_EQ(Writes(), std::vector<std::string>{"menu\x1b[5;2f1.] Ship"});
}

// Looking for the next key means the answer so far is made: it leaves before the look.
TEST_F(CallerOutputTest, LookingForTheNextKeySendsTheAnswerMadeSoFar) {
  ASSERT_EQ(send(sv[1], "R", 1, 0), 1);
  os->WaitForInput();
  ASSERT_EQ(os->SerialReadByte(), 'R');
  os->SerialSend("\r\n");
  os->SerialSend("menu");
  EXPECT_EQ(Writes(), std::vector<std::string>{"\r\n"});
  EXPECT_EQ(os->SerialReadByte(), 0);
  EXPECT_EQ(Writes(), std::vector<std::string>{"menu"});
}

TEST_F(CallerOutputTest, BigPictureGoesInLargeWritesInOrder) {
  std::string picture;
  for (int n = 0; n < 64 * 1024; ++n) picture += static_cast<char>('a' + n % 26);
  for (size_t at = 0; at < picture.size(); at += 256) os->SerialSend(picture.substr(at, 256));
  os->Sleep(0);
  std::vector<std::string> writes = Writes();
  std::string joined;
  for (const std::string& w : writes) joined += w;
  EXPECT_TRUE(joined == picture);
  EXPECT_EQ(writes.size(), picture.size() / kSendAt);
}

TEST_F(CallerOutputTest, EndOfTheProgramSendsWhatIsHeld) {
  os->SerialSend("farewell");
  os->RestoreTerminal();
  EXPECT_EQ(Writes(), std::vector<std::string>{"farewell"});
  os->SerialSend("after");
  os.reset();
  EXPECT_EQ(Writes(), std::vector<std::string>{"after"});
}

// A write that fails is the carrier loss: the event fires once and nothing more is sent.
TEST_F(CallerOutputTest, FailedWriteIsTheCarrierLoss) {
  close(sv[1]);
  sv[1] = -1;
  os->SerialSend("lost");
  EXPECT_FALSE(os->TakeCarrierLossEvent());  // nothing was written yet
  os->Sleep(0);
  EXPECT_TRUE(os->TakeCarrierLossEvent());
  EXPECT_TRUE(os->SerialCarrierLost());
  os->SerialSend("more");
  os->Sleep(0);
  EXPECT_FALSE(os->TakeCarrierLossEvent());
}

// A listening loopback socket and one accepted connection: the BBS's caller socket.
struct TcpPair {
  int door = -1, caller = -1;
  TcpPair() {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(caller, reinterpret_cast<sockaddr*>(&address), size);
    door = accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~TcpPair() {
    close(door);
    close(caller);
  }
};

int NoDelay(int fd) {
  int on = -1;
  socklen_t size = sizeof on;
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size);
  return on;
}

TEST(CallerSocketTest, NagleIsOffWhileTheDoorRunsAndBackAfter) {
  ScopedEnv headless{"TALLYMO_CONSOLE", "/dev/null"};
  for (int own : {0, 1}) {
    TcpPair tcp;
    ASSERT_GE(tcp.door, 0);
    setsockopt(tcp.door, IPPROTO_TCP, TCP_NODELAY, &own, sizeof own);
    auto os = MakePosixPlatform();
    os->ChooseLink({LinkKind::kTelnetSocket, tcp.door});
    os->SerialOpen({1, 0, false, 3});
    EXPECT_NE(NoDelay(tcp.door), 0) << "own setting " << own;
    os->SerialSend("x");
    os->RestoreTerminal();
    EXPECT_EQ(ReadUntil(tcp.caller, "x"), "x");
    EXPECT_EQ(NoDelay(tcp.door) != 0, own != 0) << "own setting " << own;
  }
}

}  // namespace
