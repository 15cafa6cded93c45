// The attach viewer on a terminal of exactly 80x25 has no row below the door's screen for
// its hint: the real viewer shows it on the last row inside its screen instead.
#include "tests/e2e/e2e_fixture.h"

namespace {

TEST_F(E2eTest, ViewerAtEightyByTwentyFiveShowsHowToDetachInsideItsScreen) {
  auto door = Start();
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(dir.WaitForNodeSocket());
  DoorLaunch launch;
  launch.binary = TALLYMO_BINARY;
  launch.workDir = dir.Path();
  launch.args = {"--attach", "1"};
  launch.link = CallerLink::kSysopTerminal;
  launch.terminalRows = 25;
  launch.terminalColumns = 80;
  DoorProcess viewer(launch);
  ASSERT_TRUE(viewer.WaitFor("\x1b[?1049h", 10)) << Printable(viewer.Received());
  EXPECT_TRUE(viewer.WaitFor("\x1b[25;1H\x1b[0;30;47m node 1 attached: Ctrl-] detaches ", 10))
      << Printable(viewer.Received());
  ASSERT_TRUE(viewer.Send("\x1d"));
  EXPECT_EQ(viewer.WaitExit(10), 0);
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
}

}  // namespace
