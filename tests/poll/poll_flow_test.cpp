/*
 * Runs the whole door from start-up to exit and judges it by the screens sent, the texts at their
 * positions and the files left behind. The fixtures prepare poll files and a command line, the
 * test queues keys, some for a later second, and RunDoor then expects the door to end. Key strings
 * read as a script: C at the RIP question, one key at the title, then menu keys and the answers to
 * whatever they open. Local sessions type the same script on the fake's keyboard after a logon
 * name, and the last tests call the logon prompt and its parser directly.
 */
#include <map>
#include <optional>

#include "kernel/kernel.h"
#include "platform/files.h"
#include "poll/ballot.h"
#include "poll/local_logon.h"
#include "pollfiles/poll_lock.h"
#include "session/session.h"
#include "tests/poll/poll_fixture.h"

namespace {

using ScreenList = std::vector<std::string>;

// What PrintAt sends for a poll text: position, colour on black, the text, reset.
std::string Printed(int row, int column, int colour, const std::string& text) {
  // Maps the colours used here to their ANSI codes; Printed(5, 55, 11, "0") gives ESC[5;55f
  // ESC[1;36;40m 0 ESC[0m without the blanks. A colour not listed would silently yield an empty
  // code, so a new one needs an entry.
  std::map<int, std::string> sgr = {
      {7, "0;37"}, {10, "1;32"}, {11, "1;36"}, {12, "1;31"}, {15, "1;37"}};
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f\x1b[" + sgr[colour] +
         ";40m" + text + "\x1b[0m";
}

class PollFlowTest : public PollTest {
 protected:
  // This only writes files and sets the command line, all of it used once RunDoor starts. A test
  // may therefore write other poll files or another caller first, with no reload.
  void SetUp() override {
    PollTest::SetUp();
    WritePollFiles("3");
    BeBbsCaller("John Q Public");
  }
  bool Sent(const std::string& bytes) const { return fake.sent.find(bytes) != std::string::npos; }
};

TEST_F(PollFlowTest, CallerViewsPicturesHelpAndQuits) {
  // C at the RIP question, any key at the title, then the menu: picture 1 in lower case
  // and a key at the return prompt, picture 4 (none), a digit (no menu key), help, quit.
  fake.CallerSends("cxazd5hkq");
  RunDoor();
  // After the first menu, a and z give pic1, vote4 and vote2; d has no picture and only redraws
  // vote2; 5 draws nothing; h and k give vote9 and vote2.
  EXPECT_EQ(Screens(),
            (ScreenList{"vote1", "vote2", "pic1", "vote4", "vote2", "vote2", "vote9", "vote2"}));
  EXPECT_TRUE(SaidGoodbye());
  EXPECT_TRUE(Sent(Printed(1, 1, 10, "Loading.....") +
                   Printed(3, 1, 7, "The Tallymo requires a RIP capable communications") +
                   Printed(4, 1, 7, "package!! Do you wish to continue? C=CONTINUE Q=QUIT")));
  // Picture n stands on row n + 4 with its votes in column 55. The joined pieces must reach the
  // caller back to back, so this checks their order as well.
  EXPECT_TRUE(Sent(Printed(3, 5, 15, "Picture Description") + Printed(3, 53, 11, "Votes") +
                   Printed(5, 2, 15, "1.] Picture 1") + Printed(6, 2, 15, "2.] Picture 2") +
                   Printed(7, 2, 15, "3.] Picture 3") + Printed(5, 55, 11, "0") +
                   Printed(6, 55, 11, "0") + Printed(7, 55, 11, "0")));
  EXPECT_FALSE(Sent("4.] Picture 4"));
  std::vector<std::string> log = FileLines("tallymo.log");
  ASSERT_EQ(log.size(), 3u);
  // 33 characters end at the first digit of the month, which leaves the rest of the date and the
  // time out of the comparison.
  EXPECT_EQ(log[1].substr(0, 33), "JOHN Q PUBLIC enter the game on 0");
  EXPECT_EQ(log[2], "Logon from NODE:  1 ");
}

// V opens the ballot, 2 votes and x leaves the thanks. Row 6 is picture 2, whose count has to be 1
// without the door being started again.
TEST_F(PollFlowTest, VoteShowsTheNewCountOnTheRedrawnMenu) {
  fake.CallerSends("cxv2xq");
  RunDoor();
  EXPECT_EQ(Screens(), (ScreenList{"vote1", "vote2", "vote5", "vote7", "vote2"}));
  EXPECT_TRUE(Sent(Printed(6, 55, 11, "1")));
  EXPECT_EQ(FileLines("voters.dat").back(), "JOHN Q PUBLIC");
}

TEST_F(PollFlowTest, BusyPollCountsNothingAndRedrawsTheMenu) {
  PollLock otherNode(0, nullptr);
  ASSERT_TRUE(otherNode.Held());
  fake.CallerSends("cxv2");
  // By 30 seconds the door has given up on the lock after its 20; the x then answers the message
  // and the q leaves the menu.
  fake.CallerSends("xq", 30);
  RunDoor();
  EXPECT_EQ(Screens(), (ScreenList{"vote1", "vote2", "vote5", "vote2"}));
  EXPECT_TRUE(Sent(Printed(22, 1, 12,
                           "The poll is busy right now. Your vote was not counted; please try "
                           "again.")));
  EXPECT_EQ(FileLines("voters.dat"), std::vector<std::string>{"NOBODY"});
  EXPECT_EQ(FileLines("votes.dat")[1], "0");
  EXPECT_TRUE(SaidGoodbye());
}

TEST_F(PollFlowTest, HangUpWhileWaitingForTheLockEndsTheDoorAtOnce) {
  PollLock otherNode(0, nullptr);
  ASSERT_TRUE(otherNode.Held());
  fake.CallerSends("cxv2");
  fake.HangUpAt(5);
  RunDoor();
  // The line drops at 5 seconds, in the middle of the 20-second wait for the lock, so the door
  // must notice within half a second and not sit the wait out.
  EXPECT_LT(fake.Elapsed(), 5.5);
  EXPECT_FALSE(Sent("The poll is busy"));
  EXPECT_EQ(FileLines("voters.dat"), std::vector<std::string>{"NOBODY"});
  EXPECT_EQ(FileLines("DOOR.SYS")[9], "John Q Public");  // written back, as the BBS wrote it
}

TEST_F(PollFlowTest, CallerWithNoNameLeftMayViewButNotVote) {
  // Two control characters around a blank: cleaning leaves an empty name. Viewing still works, but
  // V leads to the refusal in vote6, and the 2 counts for nothing.
  BeBbsCaller("\x01 \x02");
  fake.CallerSends("cxaxv2xq");
  RunDoor();
  EXPECT_EQ(session.userName, "");
  EXPECT_EQ(Screens(),
            (ScreenList{"vote1", "vote2", "pic1", "vote4", "vote2", "vote6", "vote4", "vote2"}));
  EXPECT_EQ(FileLines("voters.dat"), std::vector<std::string>{"NOBODY"});
  EXPECT_EQ(FileLines("votes.dat")[1], "0");
}

TEST_F(PollFlowTest, ControlCharactersNeverReachTheVoterList) {
  BeBbsCaller("Jo\x01hn Q\x07 Public\x1b");
  fake.CallerSends("cxv2xq");
  RunDoor();
  EXPECT_EQ(session.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\nJOHN Q PUBLIC\r\n");
}

// The x is no answer and the question stays open. Quitting here comes before the title and before
// the logon record is written.
TEST_F(PollFlowTest, QuitAtTheRipQuestionLeavesWithoutFarewellOrLog) {
  fake.CallerSends("xq");
  RunDoor();
  EXPECT_TRUE(Screens().empty());
  EXPECT_FALSE(SaidGoodbye());
  EXPECT_FALSE(FileExists("tallymo.log"));
}

// The ten keys a to g, k, i and j each redraw the menu, which with the first drawing makes eleven
// times vote2. H is left out because it opens the help.
TEST_F(PollFlowTest, NoPicturesListsNothingAndPictureKeysOnlyRedraw) {
  WritePollFiles("0");
  fake.CallerSends("cxabcdefgkijq");
  RunDoor();
  EXPECT_EQ(Screens(), (ScreenList{"vote1", "vote2", "vote2", "vote2", "vote2", "vote2", "vote2",
                                   "vote2", "vote2", "vote2", "vote2", "vote2"}));
  EXPECT_FALSE(Sent(".] "));
}

// "10.]" is one character wider than "9.]", so starting in column 1 puts both descriptions in
// column 6.
TEST_F(PollFlowTest, TenthPictureLineStartsOneColumnLeft) {
  WritePollFiles("10");
  fake.CallerSends("cxjxq");
  RunDoor();
  EXPECT_TRUE(Sent(Printed(13, 2, 15, "9.] Picture 9") + Printed(14, 1, 15, "10.] Picture 10")));
  EXPECT_TRUE(Sent(Printed(14, 55, 11, "0")));
  EXPECT_EQ(Screens(), (ScreenList{"vote1", "vote2", "pic10", "vote4", "vote2"}));
}

TEST_F(PollFlowTest, LocalDisplayOffLeavesANoticeOnTheLocalScreen) {
  WriteFile("ldisplay.dat", "0\r\n");
  fake.CallerSends("q");
  RunDoor();
  EXPECT_FALSE(session.localDisplay);
  ConsoleScreen& screen = fake.Screen();
  EXPECT_EQ(screen.RowText(2), "Local Display Toggled Off.");
  // The notice shows the name as DOOR.SYS spells it, not the upper-case form used for the poll.
  EXPECT_EQ(screen.RowText(3), "John Q Public is currently in the door at 03-12-1996 and 14:05:09");
}

// Only -1 shows the session: a 1 blanks the local screen as 0 does, as tallyset reads it.
TEST_F(PollFlowTest, LocalDisplayOfOneIsOff) {
  WriteFile("ldisplay.dat", "1\r\n");
  fake.CallerSends("q");
  RunDoor();
  EXPECT_FALSE(session.localDisplay);
  EXPECT_EQ(fake.Screen().RowText(2), "Local Display Toggled Off.");
}

// Where a key wait reaches its own 240-second limit (the sysop's key at 200 seconds keeps
// the keyboard time-out away) and what follows; keys at 250 seconds, then Q, end it.
struct TimeOutCase {
  const char* name;
  const char* keys;      // sent at once
  const char* lateKeys;  // sent at 250 seconds, before the final Q
  std::vector<std::string> screens;
  // A time-out at the title or the menu ends the door without the farewell; in the other cases the
  // final Q at the menu brings it.
  bool farewell;
};

class TimeOutTest : public PollFlowTest, public ::testing::WithParamInterface<TimeOutCase> {};

// A wait that begins at once runs out at 240 seconds, ten before the late keys. Those therefore
// meet whatever follows the time-out, or nothing if the door has ended.
TEST_P(TimeOutTest, TimeOutResultAtEachWait) {
  fake.CallerSends(GetParam().keys);
  fake.LocalKey(kSysopHomeKey, 200);
  fake.CallerSends(std::string(GetParam().lateKeys) + "q", 250);
  RunDoor();
  EXPECT_EQ(Screens(), GetParam().screens);
  EXPECT_EQ(SaidGoodbye(), GetParam().farewell);
}

// At a picture or the help a time-out acts like a key at the return prompt: the menu is drawn
// again and the Q at 250 seconds leaves it.
INSTANTIATE_TEST_SUITE_P(
    Waits, TimeOutTest,
    ::testing::Values(
        // The RIP question asks again; C and a key at the title reach the menu.
        TimeOutCase{"RipQuestion", "", "cx", {"vote1", "vote2"}, true},
        TimeOutCase{"TitleScreen", "c", "", {"vote1"}, false},
        TimeOutCase{"Menu", "cx", "", {"vote1", "vote2"}, false},
        TimeOutCase{"Picture", "cxa", "", {"vote1", "vote2", "pic1", "vote4", "vote2"}, true},
        TimeOutCase{"Help", "cxh", "", {"vote1", "vote2", "vote9", "vote2"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

class LocalSessionTest : public PollTest {
 protected:
  void SetUp() override {
    PollTest::SetUp();
    WritePollFiles("3");
    SetCommandLine({"local"});
  }
  // One LocalKey call for each character, since a call stands for one key press and a special key
  // such as Home takes two characters.
  void Type(const std::string& text) {
    for (char c : text) fake.LocalKey(std::string(1, c));
  }
};

TEST_F(LocalSessionTest, TypedLogonNameIsTrimmedAndUpperCased) {
  WriteFile("ldisplay.dat", "0\r\n");  // the local command shows the session regardless
  // The return ends the logon name; the keys after it are the same script a remote caller would
  // send.
  Type("  john smith \r");
  Type("cxv2xq");
  RunDoor();
  EXPECT_TRUE(session.localDisplay);
  EXPECT_EQ(session.userName, "JOHN SMITH");
  EXPECT_EQ(FileLines("voters.dat").back(), "JOHN SMITH");
  EXPECT_EQ(FileLines("tallymo.log")[1].substr(0, 30), "JOHN SMITH enter the game on 0");
  EXPECT_EQ(FileLines("votes.dat")[1], "1");
}

// The word is accepted in mixed case and as the second argument, and the logon name is still asked
// for.
TEST_F(LocalSessionTest, LocalAfterTheConfigurationPathIsTheLocalTestToo) {
  SetCommandLine({"tallymo.cfg", "Local"});
  Type("ann\rcxq");
  RunDoor();
  EXPECT_EQ(session.userName, "ANN");
  EXPECT_TRUE(session.localDisplay);
}

// Keys already typed are handed over even without a return; with none left the prompt gives an
// empty name at once.
TEST_F(LocalSessionTest, NoKeyboardEndsTheLogonPromptInsteadOfWaitingForever) {
  fake.localKeyboard = false;
  Type("jo");
  EXPECT_EQ(ReadLocalLogonName(), "jo");
  EXPECT_EQ(ReadLocalLogonName(), "");
}

TEST_F(LocalSessionTest, CommaOutsideQuotesAsksAgain) {
  Type("smith, john\r");
  // The two backspaces take away the p and the x, leaving john. The comma is accepted this time
  // because it stands inside quotes, which are kept as they do not open the answer.
  Type("jpx\b\bohn \"a,b\"\r");
  EXPECT_EQ(ReadLocalLogonName(), "john \"a,b\"");
  std::string screen = fake.Screen().Dump();
  EXPECT_NE(screen.find("Logon Name (Real Name): smith, john\nRedo from start\n"
                        "Logon Name (Real Name): john \"a,b\""),
            std::string::npos)
      << screen;
}

// Quotes around the whole answer are removed and protect its comma, while a comma outside them
// gives nullopt, meaning ask again. An empty answer is valid and differs from nullopt.
TEST(LogonAnswerTest, AnswerAsALineInputTakesIt) {
  struct Case {
    const char* typed;
    std::optional<std::string> taken;
  };
  for (const Case& c : {Case{"  john smith ", "john smith"}, Case{"a,b", std::nullopt},
                        Case{"\"Smith, John\"", "Smith, John"}, Case{"\"\"", ""},
                        Case{"x \"a,b\" , y", std::nullopt}, Case{"", ""}}) {
    EXPECT_EQ(ParseLogonAnswer(c.typed), c.taken) << c.typed;
  }
}

}  // namespace
