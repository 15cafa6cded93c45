// A caller who goes on typing but never reads what the door sends: the real door on a
// socket whose buffers fill at once must still end on time, hand DOOR.SYS back and serve
// the sysop's viewer meanwhile.
#include <sys/stat.h>

#include <chrono>

#include "tests/e2e/e2e_fixture.h"

namespace {

class StuckCallerTest : public E2eTest {
 protected:
  // The caller answers the RIP question and types on, reading nothing after the question.
  void StartStuck() {
    DoorLaunch launch =
        DoorLaunchFor(TALLYMO_BINARY, dir, AddCaller(dir, caller), CallerLink::kTelnetSocket);
    launch.linkBufferBytes = 1024;
    door = std::make_unique<DoorProcess>(launch);
    ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
    ASSERT_TRUE(dir.WaitForNodeSocket());
    dropFileInode = Inode(DoorSysPath(dir, caller));
    door->StopReading();
    ASSERT_TRUE(door->Send("C AAAAAAAA"));
    started = std::chrono::steady_clock::now();
  }
  static ino_t Inode(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_ino;
  }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  // The drop file was written back (replaced whole) and holds the caller as read.
  void ExpectDropFileBack() {
    EXPECT_NE(Inode(DoorSysPath(dir, caller)), dropFileInode) << "DOOR.SYS not written back";
    std::vector<std::string> lines = SplitLines(dir.Read("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(Trim(lines[9]), caller.name);
  }

  std::unique_ptr<DoorProcess> door;
  ino_t dropFileInode = 0;
  std::chrono::steady_clock::time_point started;
};

TEST_F(StuckCallerTest, DoorEndsWithinTheTimeLimitAndHandsDoorSysBack) {
  caller.minutesLeft = 2;  // the time is up at the next minute of the clock
  StartStuck();
  EXPECT_EQ(door->WaitExit(125), 0) << door->ErrorOutput();
  EXPECT_LT(Seconds(), 120.0);
  ExpectDropFileBack();
  EXPECT_FALSE(dir.Exists("nodes/1.sock"));
}

TEST_F(StuckCallerTest, ViewerAttachesAndItsKeysWorkWhileTheCallerIsStuck) {
  caller.minutesLeft = 6;
  StartStuck();
  DoorLaunch launch;
  launch.binary = TALLYMO_BINARY;
  launch.workDir = dir.Path();
  launch.args = {"--attach", "1"};
  launch.link = CallerLink::kSysopTerminal;
  launch.terminalRows = 26;
  launch.terminalColumns = 80;
  auto viewer = std::make_unique<DoorProcess>(launch);
  ASSERT_TRUE(viewer->WaitFor("JOHN Q PUBLIC", 10)) << Printable(viewer->Received());
  // Down takes five minutes: the one left is too few, and the door ends at once.
  ASSERT_TRUE(viewer->Send("\x1b[B"));
  EXPECT_EQ(door->WaitExit(20), 0) << door->ErrorOutput();
  EXPECT_EQ(viewer->WaitExit(10), 0);
  EXPECT_NE(viewer->Received().find("the door on node 1 has ended"), std::string::npos)
      << Printable(viewer->Received());
  ExpectDropFileBack();
}

}  // namespace
