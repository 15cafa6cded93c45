// The start-up offers the local console to viewers for a run with a caller, under the node
// the BBS named, and the node list learns from it who is on and where.
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "session/session.h"
#include "tests/support/door_test.h"

namespace {

class ConsoleOfferTest : public DoorTest {
 protected:
  void Start(std::vector<std::string> words, const std::string& speed = "2400") {
    std::vector<std::string> lines(52);
    lines[0] = "COM1:";
    lines[1] = speed;
    lines[9] = "JOHN SMITH";
    lines[18] = "60";
    lines[38] = "4";  // the drop file's node number
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    WriteFile("DOOR.SYS", text);
    WriteFile("tallymo.cfg", Lines({"door.sys", "BBS", "Ada", "Byron"}));
    SetCommandLine(words);
    StartDoor();
  }
};

TEST_F(ConsoleOfferTest, CallerRunOffersTheConsoleUnderTheDropFilesNode) {
  Start({"tallymo.cfg"});
  ASSERT_EQ(fake.servedNode, std::to_string(session.nodeNumber));
  session.minutesRemaining = 55;
  kernel.doorPlace = "picture menu";
  NodeStatus status = fake.servedStatus();
  EXPECT_EQ(status.caller, "JOHN SMITH");
  EXPECT_EQ(status.minutesLeft, 55);
  EXPECT_EQ(status.where, "picture menu");
  kernel.chatActive = 1;
  EXPECT_EQ(fake.servedStatus().where, "chat with the sysop");
}

TEST_F(ConsoleOfferTest, NodeWordNamesTheSocket) {
  kernel.nodeArgument = "7";  // as -N7 leaves it
  Start({"tallymo.cfg", "-N7"});
  EXPECT_EQ(fake.servedNode, "7");
}

TEST_F(ConsoleOfferTest, LocalRunsOfferNothing) {
  Start({"tallymo.cfg"}, "LOCAL");
  EXPECT_EQ(fake.servedNode, "");
  ResetKernel();
  SetCommandLine({"LOCAL"});
  StartDoor();
  EXPECT_EQ(fake.servedNode, "");
}

}  // namespace
