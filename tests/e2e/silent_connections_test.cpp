// Connections to a node's console socket that never say who they are cannot lock the
// sysop out: the real door, eight silent clients and the real viewer.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/e2e/e2e_fixture.h"

namespace {

int ConnectTo(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(E2eTest, EightSilentConnectionsThenTheViewerAttaches) {
  auto door = Start();
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(dir.WaitForNodeSocket());
  std::vector<int> silent;
  for (int n = 0; n < 8; ++n) {
    silent.push_back(ConnectTo(dir.PathOf("nodes/1.sock")));
    ASSERT_GE(silent.back(), 0);
  }
  DoorLaunch launch;
  launch.binary = TALLYMO_BINARY;
  launch.workDir = dir.Path();
  launch.args = {"--attach", "1"};
  launch.link = CallerLink::kSysopTerminal;
  launch.terminalRows = 26;
  launch.terminalColumns = 80;
  DoorProcess viewer(launch);
  EXPECT_TRUE(viewer.WaitFor("attached to node 1", 10))
      << Printable(viewer.Received()) << viewer.ErrorOutput();
  ASSERT_TRUE(viewer.Send("\x1d"));
  EXPECT_EQ(viewer.WaitExit(10), 0);
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
  for (int fd : silent) close(fd);
}

}  // namespace
