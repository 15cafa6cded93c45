/*
 * Plays a remote caller at the ballot: keys are queued in the fake platform, CastVote runs, and
 * the test compares votes.dat, voters.dat and the markers of the screens sent. The base fixture
 * offers four pictures and loads the ballot, so a test that writes another picture list has to
 * load it again. Time is the fake's, which lets waits of minutes be tested. A derived fixture
 * holds the poll lock throughout, and two tests check the cleaning of names and the meaning of
 * keys on their own.
 */
#include <optional>

#include "poll/ballot.h"
#include "pollfiles/poll_lock.h"
#include "session/session.h"
#include "tests/poll/poll_fixture.h"

namespace {

using ScreenList = std::vector<std::string>;

class CastVoteTest : public PollTest {
 protected:
  void SetUp() override {
    PollTest::SetUp();
    // The files must exist before BeRemoteCaller, which loads the ballot from them.
    WritePollFiles("4");
    BeRemoteCaller("JOHN CALLER");
  }
  // Element 0 is picture 1, unlike ballot.tallies, where picture 1 has index 1.
  std::vector<int> Votes() {
    std::vector<int> votes;
    for (const std::string& line : FileLines("votes.dat")) votes.push_back(std::stoi(line));
    return votes;
  }
};

TEST_F(CastVoteTest, VoteIsCountedRecordedAndThanked) {
  // The 3 is the vote; the x answers the key wait after the thanks in vote7.
  fake.CallerSends("3x");
  CastVote();
  EXPECT_EQ(Votes(), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\nJOHN CALLER\r\n");
  EXPECT_EQ(ballot.tallies[3], 1);
  EXPECT_EQ(Screens(), (ScreenList{"vote5", "vote7"}));
}

TEST_F(CastVoteTest, SecondVoteIsRefusedAndChangesNothing) {
  fake.CallerSends("3x");
  CastVote();
  std::string votes = ReadFile("votes.dat"), voters = ReadFile("voters.dat");
  // Clearing what was sent makes Screens report the second visit alone. It has no vote5, so the 2
  // never reaches a ballot.
  fake.sent.clear();
  fake.CallerSends("2x");
  CastVote();
  EXPECT_EQ(Screens(), (ScreenList{"vote6", "vote4"}));
  EXPECT_EQ(ReadFile("votes.dat"), votes);
  EXPECT_EQ(ReadFile("voters.dat"), voters);
}

TEST_F(CastVoteTest, NameInLowerCaseInTheListBlocks) {
  WriteFile("voters.dat", "NOBODY\r\n  john caller \r\n");
  fake.CallerSends("1x");
  CastVote();
  EXPECT_EQ(Screens(), (ScreenList{"vote6", "vote4"}));
  EXPECT_EQ(Votes(), (std::vector<int>(10, 0)));
}

TEST_F(CastVoteTest, KeysBeyondTheCountAndOtherKeysAreIgnored) {
  fake.CallerSends("567890Z.\r4x");  // four pictures: only 1 to 4 vote
  CastVote();
  EXPECT_EQ(Votes(), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Screens(), (ScreenList{"vote5", "vote7"}));
}

// With four pictures the 9 is ignored, and either case of Q then leaves.
TEST_F(CastVoteTest, QuitLeavesTheBallotWithNoFileChanged) {
  for (const char* quit : {"Q", "q"}) {
    fake.sent.clear();
    fake.CallerSends(std::string("9") + quit);
    CastVote();
    EXPECT_EQ(Screens(), (ScreenList{"vote5"})) << quit;
  }
  EXPECT_EQ(ReadFile("votes.dat"), VotesText(std::vector<int>(10, 0)));
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
}

TEST_F(CastVoteTest, TimeOutLeavesTheBallotWaiting) {
  // The sysop's key keeps the caller from the keyboard time-out; the ballot's own
  // 240-second wait then passes, and the ballot goes on waiting for a picture.
  fake.LocalKey(kSysopHomeKey, 200);
  fake.CallerSends("2x", 300);
  CastVote();
  // The vote can only come from the key at 300 seconds, well after the ballot's wait ran out.
  EXPECT_GE(fake.Elapsed(), 300);
  EXPECT_EQ(Votes(), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CastVoteTest, NoPicturesOnlyQuitLeaves) {
  WritePollFiles("0");
  LoadBallot();
  fake.CallerSends("1234567890q");
  CastVote();
  EXPECT_EQ(Screens(), (ScreenList{"vote5"}));
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
}

TEST_F(CastVoteTest, KeyZeroVotesForTheTenthPicture) {
  WritePollFiles("10");
  LoadBallot();
  fake.CallerSends("0x");
  CastVote();
  EXPECT_EQ(Votes(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// RecordVote throws a Fault for an empty name, so the ballot has to turn this caller away before
// it gets that far.
TEST_F(CastVoteTest, CallerWithNoNameMayNotVote) {
  session.userName = "";
  fake.CallerSends("3x");
  CastVote();
  EXPECT_EQ(Screens(), (ScreenList{"vote6", "vote4"}));
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
}

// Trimming last matters: " \x01 " becomes two blanks and then nothing. Dropped characters leave no
// gap, so a tab joins "john" and "q", and an escape sequence loses only its first byte.
TEST(PollUserNameTest, ControlCharactersAreDroppedBeforeTrimming) {
  for (auto [name, used] : {std::pair{" john\tq\x01 public\x7f ", "JOHNQ PUBLIC"},
                            {"\x1b[2J", "[2J"},
                            {"\r\n", ""},
                            {" \x01 ", ""},
                            {"J\xd6RG", "J\xd6RG"}}) {  // PC characters stay
    EXPECT_EQ(PollUserName(name), used) << name;
  }
}

// Another node (or a stuck process) holds the poll lock for as long as the test runs.
class BusyPollTest : public CastVoteTest {
 protected:
  void SetUp() override {
    CastVoteTest::SetUp();
    otherNode.emplace(0, nullptr);  // in the door directory the fixture made
    ASSERT_TRUE(otherNode->Held());
  }
  // Optional, so that the lock is taken in SetUp and not when the fixture is constructed.
  std::optional<PollLock> otherNode;
};

TEST_F(BusyPollTest, AfterTwentySecondsTheCallerIsToldNothingWasCounted) {
  fake.CallerSends("3");
  fake.CallerSends("x", 60);  // the key wait after the message
  CastVote();
  // Only the pauses for the lock count as slept, 20 seconds in all; the key wait until the x at 60
  // seconds shows in the elapsed time instead.
  EXPECT_NEAR(fake.sleptSeconds, 20, 1e-6);
  EXPECT_GE(fake.Elapsed(), 60);
  EXPECT_NE(fake.sent.find(Esc("[22;1f") + Esc("[1;31;40m") +
                           "The poll is busy right now. Your vote was not counted; please try "
                           "again." +
                           Esc("[0m")),
            std::string::npos)
      << fake.sent;
  EXPECT_EQ(Screens(), (ScreenList{"vote5"}));
  EXPECT_EQ(Votes(), (std::vector<int>(10, 0)));
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
  EXPECT_EQ(ballot.tallies[3], 0);
}

TEST_F(BusyPollTest, TimeLimitStillEndsAWaitingDoor) {
  fake.SetTime(1996, 3, 12, 14, 5, 50);
  // Called again so that the door's start minute follows the new clock: 14 * 60 + 5 = 845. Ten
  // seconds later it is minute 846, inside the 20-second wait for the lock, so the time limit must
  // be checked during that wait.
  BeRemoteCaller("JOHN CALLER");
  session.minutesLeft = 2;  // one minute in the door, at 14:06:00, leaves too little
  fake.CallerSends("3");
  ExpectExit([] { CastVote(); });
  EXPECT_NE(fake.sent.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_EQ(fake.sent.find("The poll is busy"), std::string::npos);
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
}

// Key 0 means picture 10 only when there are ten; with nine it is no choice. -1 passes through
// unchanged, which keeps it apart from the 0 of a key that chooses nothing.
TEST_F(CastVoteTest, ChoiceOfAKey) {
  ballot.pictureCount = 9;
  for (auto [key, choice] : {std::pair{"1", 1}, {"9", 9}, {"0", 0}, {"-1", -1}, {"Q", 0}}) {
    EXPECT_EQ(BallotChoice(key), choice) << key;
  }
  ballot.pictureCount = 10;
  EXPECT_EQ(BallotChoice("0"), 10);
}

}  // namespace
