// Leaving the door with a RIP caller: the last screen's mouse fields are removed and the
// RIP screen reset first.
#include "dropfile/dropfile.h"
#include "tests/poll/poll_fixture.h"

namespace {

const std::string kClearFields = "\r\n!|1K\r\n!|*\r\n";

class RipExitTest : public PollTest {
 protected:
  void SetUp() override {
    PollTest::SetUp();
    WritePollFiles("3");
    BeBbsCaller("John Q Public");
  }
  // What the caller received after the last menu (vote2 is the menu screen).
  std::string AfterLastMenu() const { return fake.sent.substr(fake.sent.rfind("{vote2}")); }
};

TEST_F(RipExitTest, QuitClearsTheFieldsBeforeTheFarewell) {
  fake.CallerSends("cxq");
  RunDoor();
  std::string tail = AfterLastMenu();
  size_t clear = tail.find(kClearFields);
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(tail.find(kClearFields, clear + 1), std::string::npos) << "sent once";
  EXPECT_EQ(tail.substr(clear + kClearFields.size(), 2), "\r\n") << "the farewell follows";
  EXPECT_LT(clear, tail.find("Thank you for using"));
}

// Every other end with the caller still there, the silent ones included.
TEST_F(RipExitTest, IdleAndSilentEndsClearTheFieldsToo) {
  fake.CallerSends("cx");  // then nothing: the idle limit says goodbye
  RunDoor();
  std::string tail = AfterLastMenu();
  EXPECT_LT(tail.find(kClearFields), tail.find("Thank you for using"));

  fake.sent.clear();
  kernel.serialOpened = true;
  kernel.ripFieldsLive = true;
  session.dropFileType = kChainTxt;  // nothing to write back
  ExpectExit([] { LeaveDoor("N"); });
  EXPECT_EQ(fake.sent, kClearFields);
}

TEST_F(RipExitTest, NoFieldsWithoutCOrWithoutTheCaller) {
  fake.CallerSends("q");  // refused at the RIP question: no RIP screen was ever shown
  RunDoor();
  EXPECT_EQ(fake.sent.find("!|1K"), std::string::npos);

  ResetKernel();
  BeBbsCaller("John Q Public");
  fake.sent.clear();
  fake.CallerSends("cx");
  fake.HangUpAt(30);  // the caller hangs up at the menu
  RunDoor();
  EXPECT_EQ(fake.sent.find("!|1K"), std::string::npos);
}

}  // namespace
