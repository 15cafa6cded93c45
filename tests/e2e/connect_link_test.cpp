// The -C link on the real binary: a host listens on a loopback port, the door calls it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/e2e/e2e_fixture.h"

namespace {

// A loopback listener on a port of the system's choosing.
struct Listener {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
  Listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    listen(fd, 1);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // The door's connection, or -1 when it did not call within ten seconds.
  int Accept() const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 10000) == 1 ? accept4(fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  }
};

// What arrives on `fd` until `wanted` shows or ten seconds pass.
std::string ReadUntil(int fd, const std::string& wanted) {
  std::string got;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (got.find(wanted) == std::string::npos && poll(&p, 1, 10000) == 1) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

class ConnectLinkTest : public E2eTest {
 protected:
  // The door started for the caller with `-C<word>`; the sysop's terminal is a pty.
  std::unique_ptr<DoorProcess> StartConnecting(const std::string& word) {
    DoorLaunch launch =
        DoorLaunchFor(TALLYMO_BINARY, dir, AddCaller(dir, caller), CallerLink::kSysopTerminal);
    launch.args.push_back("-C" + word);
    return std::make_unique<DoorProcess>(launch);
  }
};

TEST_F(ConnectLinkTest, DoorCallsTheWaitingHostAndServesTheCallerThere) {
  Listener host;
  auto door = StartConnecting(std::to_string(host.port));
  int link = host.Accept();
  ASSERT_GE(link, 0) << door->ErrorOutput();
  EXPECT_NE(ReadUntil(link, kRipQuestion).find(kRipQuestion), std::string::npos);
  ASSERT_EQ(write(link, "Q", 1), 1);
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  EXPECT_EQ(DoorSysProblem(dir.Read("DOOR.SYS"), caller), "");
  close(link);
}

TEST_F(ConnectLinkTest, NoHostEndsTheRunWithADiagnostic) {
  Listener gone;
  int port = gone.port;
  gone.Close();  // nobody listens there any more
  auto door = StartConnecting("127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(door->WaitExit(10), 0);
  EXPECT_NE(door->ErrorOutput().find("cannot connect to 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << door->ErrorOutput();
  EXPECT_EQ(dir.Read("tallymo.log").find(Upper(caller.name)), std::string::npos);
}

}  // namespace
