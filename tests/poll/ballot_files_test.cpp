/*
 * Exercises the poll's file functions against real files in the fixture's door directory: loading
 * the ballot, reading the display setting, logging a logon, storing tallies, searching and
 * extending the voter list, and recording a vote. A test writes a file, calls one of these
 * functions, then checks the shared ballot or session, or the file's exact bytes. Bad files are
 * expected to surface as a Fault. The vote tests load the ballot first and then rewrite files or
 * hold a PollLock, which plays the part of a second node working between load and vote.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "kernel/kernel.h"
#include "poll/ballot.h"
#include "pollfiles/poll_lock.h"
#include "session/session.h"
#include "tests/poll/poll_fixture.h"

namespace {

using BallotFilesTest = PollTest;

std::string Ten(const std::string& line) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += line;
  return text;
}

TEST_F(BallotFilesTest, LoadsTalliesAndFixedWidthPictureList) {
  // Blanks before a number are skipped. The last line stays -1 because tallies, unlike the picture
  // count, are not raised to 0.
  WriteFile("votes.dat", "  4\n12\nx\n0\n0\n0\n0\n0\n0\n-1\n");  // bare LF lines too
  std::string config = "  3\r\n";
  config += "A description that is longer than forty characters\r\n";
  config += "  Short  \r\n";
  for (int n = 3; n <= 10; ++n) config += "\r\n";
  config += "averylongname.rip\r\nship.rip\r\n";
  for (int n = 3; n <= 10; ++n) config += "\r\n";
  WriteFile("sysop.cfg", config);

  LoadBallot();

  EXPECT_EQ(ballot.pictureCount, 3);
  EXPECT_EQ(ballot.tallies[1], 4);
  EXPECT_EQ(ballot.tallies[2], 12);
  EXPECT_EQ(ballot.tallies[3], 0);  // a line that is no number reads as 0
  EXPECT_EQ(ballot.tallies[10], -1);
  // Descriptions are exactly 40 characters. This one has 50 and is cut after the blank behind
  // "forty"; "  Short" has 7, keeps its leading blanks and gets 33 more behind it.
  EXPECT_EQ(ballot.descriptions[1], "A description that is longer than forty ");
  EXPECT_EQ(ballot.descriptions[2], "  Short" + std::string(33, ' '));
  EXPECT_EQ(ballot.descriptions[10], std::string(40, ' '));
  // File names are exactly 12 characters, so a name of 17 loses its extension, and "ship.rip" with
  // 8 gets four blanks.
  EXPECT_EQ(ballot.fileNames[1], "averylongnam");
  EXPECT_EQ(ballot.fileNames[2], "ship.rip    ");
  EXPECT_EQ(ballot.fileNames[10], std::string(12, ' '));
}

// The count is a double because a fraction in the file survives loading.
struct CountCase {
  const char* line;
  double count;
};

class PictureCountTest : public PollTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PictureCountTest, CountIsKeptWithinTheTenPictures) {
  WritePollFiles(GetParam().line);
  LoadBallot();
  EXPECT_EQ(ballot.pictureCount, GetParam().count);
}

// 11 comes down to 10, -3 goes up to 0 and text reads as 0, while 2.5 lies within the range and is
// not rounded.
INSTANTIATE_TEST_SUITE_P(Counts, PictureCountTest,
                         ::testing::Values(CountCase{"10", 10}, CountCase{"11", 10},
                                           CountCase{"-3", 0}, CountCase{"2.5", 2.5},
                                           CountCase{"none", 0}));

// The fraction is dropped, not rounded, when pictures are shown: a count of 2.5 shows two. The
// count is set directly, so no file is needed.
TEST_F(BallotFilesTest, ShownPicturesFollowsTheRealCount) {
  for (auto [count, shown] : {std::pair{0.0, 0}, {2.5, 2}, {3.0, 3}, {10.0, 10}}) {
    ballot.pictureCount = count;
    EXPECT_EQ(ShownPictures(), shown) << count;
  }
}

struct BadFileCase {
  const char* name;
  const char* file;
  const char* content;  // nullptr: the file is missing
  int16_t code;
  void (*read)();
};

class BadPollFileTest : public PollTest, public ::testing::WithParamInterface<BadFileCase> {};

// A complete set of poll files is written first and then one is removed or replaced, so the fault
// can be put down to that file alone.
TEST_P(BadPollFileTest, MissingOrShortFileIsAFault) {
  WritePollFiles("3");
  const BadFileCase& c = GetParam();
  if (c.content) {
    WriteFile(c.file, c.content);
  } else {
    std::remove(c.file);
  }
  try {
    c.read();
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.code, c.code);
    EXPECT_EQ(fault.location, 0);
  }
}

// Gives HasVoted the shape of the table's function pointer, which takes no argument and returns
// nothing.
void CheckVoter() {
  HasVoted("JOHN");
}

// A file that is absent and one that ends too soon have different codes. VotesShort has nine of
// the ten lines, and SysopCfgShort stops after the first description.
INSTANTIATE_TEST_SUITE_P(
    Files, BadPollFileTest,
    ::testing::Values(
        BadFileCase{"VotesMissing", "votes.dat", nullptr, kFileNotFound, LoadBallot},
        BadFileCase{"VotesShort", "votes.dat", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n",
                    kInputPastEnd, LoadBallot},
        BadFileCase{"SysopCfgMissing", "sysop.cfg", nullptr, kFileNotFound, LoadBallot},
        BadFileCase{"SysopCfgShort", "sysop.cfg", "1\r\nOne\r\n", kInputPastEnd, LoadBallot},
        BadFileCase{"LdisplayMissing", "ldisplay.dat", nullptr, kFileNotFound,
                    ReadLocalDisplaySetting},
        BadFileCase{"LdisplayEmpty", "ldisplay.dat", "", kInputPastEnd, ReadLocalDisplaySetting},
        BadFileCase{"VotersMissing", "voters.dat", nullptr, kFileNotFound, CheckVoter}),
    [](const auto& info) { return std::string(info.param.name); });

// Before each read the session holds the opposite of what the file says, so a read that changed
// nothing would fail.
TEST_F(BallotFilesTest, LocalDisplaySettingReplacesTheStartUpValue) {
  session.localDisplay = true;
  WriteFile("ldisplay.dat", "0\r\n");
  ReadLocalDisplaySetting();
  EXPECT_FALSE(session.localDisplay);
  WriteFile("ldisplay.dat", "-1\n");
  ReadLocalDisplaySetting();
  EXPECT_TRUE(session.localDisplay);
}

// A record is three lines: 63 equals signs, the name with date (month first) and time, and the
// node number with a blank of its own on either side. The second call must add to the log, not
// replace it.
TEST_F(BallotFilesTest, LogonRecordIsAppendedByteExact) {
  fake.SetTime(1996, 3, 12, 14, 5, 9);
  session.userName = "JOHN SMITH";
  session.nodeNumber = 1;
  AppendLogonRecord();  // creates the log
  session.userName = "JANE";
  session.nodeNumber = 12;
  AppendLogonRecord();
  std::string separator = std::string(63, '=') + "\r\n";
  EXPECT_EQ(ReadFile("tallymo.log"),
            separator + "JOHN SMITH enter the game on 03-12-1996 at 14:05:09.\r\n" +
                "Logon from NODE:  1 \r\n" + separator +
                "JANE enter the game on 03-12-1996 at 14:05:09.\r\n" + "Logon from NODE:  12 \r\n");
}

TEST_F(BallotFilesTest, StoreTalliesReplacesAndReadsBack) {
  // The old text takes 39 bytes and the new tallies 38, so writing over the start without cutting
  // the file would leave a stray byte.
  WriteFile("votes.dat", "junk that is longer than the new file\r\n");
  // Slot 0 belongs to no picture and is not stored: eleven entries give ten lines. 32768 and 70000
  // do not fit a signed 16-bit number.
  ballot.tallies = {0, 1, 0, 32768, 0, 0, 0, 0, 0, 0, 70000};
  StoreTallies();
  EXPECT_EQ(ReadFile("votes.dat"), VotesText({1, 0, 32768, 0, 0, 0, 0, 0, 0, 70000}));
  ballot.tallies = {};
  WriteFile("votes.dat", Ten("0\r\n"));  // what a reset writes reads back as ten zeros
  StoreTallies();
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(ballot.tallies[n], 0);
}

TEST_F(BallotFilesTest, FailedStoreIsAFault) {
  ASSERT_EQ(mkdir("votes.dat", 0755), 0);  // nothing can replace a directory
  try {
    StoreTallies();
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    // Any code but 0 will do here; the test does not tie the failure to a particular one.
    EXPECT_NE(fault.code, 0);
    EXPECT_EQ(fault.location, 0);
  }
}

// The four lines end in CR LF, LF or nothing, and all must match. A whole line has to be equal:
// JANE is not found although "jane doe" begins with it.
TEST_F(BallotFilesTest, VoterListMatchesTrimmedUpperCasedLines) {
  WriteFile("voters.dat", "NOBODY\r\n  jane doe  \r\nJohn\nSMITH");
  for (auto [name, voted] : {std::pair{"NOBODY", true},
                             {"JANE DOE", true},
                             {"JOHN", true},
                             {"SMITH", true},
                             {"JOHN DOE", false},
                             {"JANE", false}}) {
    EXPECT_EQ(HasVoted(name), voted) << name;
  }
}

// A line end goes in front of the new name only if the list lacks one; otherwise NOBODY and JANE
// would run together and neither would be found.
TEST_F(BallotFilesTest, AddVoterAppendsOneLine) {
  WriteFile("voters.dat", "NOBODY\r\n");
  AddVoter("JOHN SMITH");
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\nJOHN SMITH\r\n");
  // A list edited by hand without its last line end keeps its names apart.
  WriteFile("voters.dat", "NOBODY");
  AddVoter("JANE");
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\nJANE\r\n");
  EXPECT_TRUE(HasVoted("NOBODY"));
  EXPECT_TRUE(HasVoted("JANE"));
}

// The third argument is the number of seconds to wait for the lock and the fourth the function
// called to pause; with no wait, nullptr is enough.
TEST_F(BallotFilesTest, RecordVoteCountsPast32767) {
  WritePollFiles("3");
  WriteFile("votes.dat", VotesText({0, 32767, 0, 0, 0, 0, 0, 0, 0, 0}));
  LoadBallot();
  EXPECT_EQ(RecordVote(2, "JOHN", 0, nullptr), VoteResult::kCounted);
  EXPECT_EQ(ballot.tallies[2], 32768);
  EXPECT_EQ(FileLines("votes.dat")[1], "32768");
}

// RecordVote must read the tallies again before adding. The loaded ballot has 0 for picture 3, so
// counting from it would store 1 instead of 3 and wipe out the other votes. The shared ballot
// takes over the fresh numbers too.
TEST_F(BallotFilesTest, RecordVoteKeepsVotesOtherNodesCountedMeanwhile) {
  WritePollFiles("3");
  LoadBallot();
  // Another node records two votes after this session loaded its ballot.
  WriteFile("votes.dat", VotesText({5, 0, 2, 0, 0, 0, 0, 0, 0, 9}));
  WriteFile("voters.dat", "NOBODY\r\nANN\r\nBOB\r\n");
  EXPECT_EQ(RecordVote(3, "JOHN", 0, nullptr), VoteResult::kCounted);
  EXPECT_EQ(ReadFile("votes.dat"), VotesText({5, 0, 3, 0, 0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(ballot.tallies[1], 5);
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\nANN\r\nBOB\r\nJOHN\r\n");
}

TEST_F(BallotFilesTest, RecordVoteRefusesANameThatVotedOnAnotherNode) {
  WritePollFiles("3");
  LoadBallot();
  WriteFile("voters.dat", "NOBODY\r\njohn\r\n");
  std::string votes = ReadFile("votes.dat");
  EXPECT_EQ(RecordVote(1, "JOHN", 0, nullptr), VoteResult::kAlreadyVoted);
  EXPECT_EQ(ReadFile("votes.dat"), votes);
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\njohn\r\n");
}

// A vote is stored whole or not at all: when the tallies fail, the name must stay off the list and
// no journal may remain.
TEST_F(BallotFilesTest, RecordVoteWithAFailedStoreIsNotReportedAsDone) {
  WritePollFiles("3");
  LoadBallot();
  // Tallies that read (as zeros) but cannot be replaced: no file can be made beside them.
  std::remove("votes.dat");
  ASSERT_EQ(symlink("/proc/self/status", "votes.dat"), 0);
  std::string voters = ReadFile("voters.dat");
  EXPECT_THROW(RecordVote(1, "JOHN", 0, nullptr), Fault);
  EXPECT_EQ(ReadFile("voters.dat"), voters) << "a vote that was not counted bars nobody";
  EXPECT_FALSE(VoteJournalPending()) << "nor is it counted later";
}

TEST_F(BallotFilesTest, RecordVoteLeavesNoJournalAndWaitsForAHeldLock) {
  WritePollFiles("3");
  LoadBallot();
  EXPECT_EQ(RecordVote(1, "ANN", 0, nullptr), VoteResult::kCounted);
  EXPECT_FALSE(VoteJournalPending());
  std::string votes = ReadFile("votes.dat"), voters = ReadFile("voters.dat");
  PollLock otherNode(0, nullptr);
  ASSERT_TRUE(otherNode.Held());
  double paused = 0;
  // The callback only adds up the seconds it is given, so the five-second wait takes no real time.
  // The steps are fractions at will, hence the comparison with a tolerance.
  EXPECT_EQ(RecordVote(2, "BOB", 5, [&](double seconds) { paused += seconds; }), VoteResult::kBusy);
  EXPECT_NEAR(paused, 5, 1e-9);
  EXPECT_EQ(ReadFile("votes.dat"), votes);
  EXPECT_EQ(ReadFile("voters.dat"), voters);
}

// An empty name, one with a line end, which would become two lines of the list, and one with a
// control character are all refused before the list is touched.
TEST_F(BallotFilesTest, RecordVoteTakesOnlyANameTheListCanHold) {
  WritePollFiles("3");
  LoadBallot();
  for (const std::string& name : {std::string(), std::string("JO\r\nHN"), std::string("A\x01")}) {
    EXPECT_THROW(RecordVote(1, name, 0, nullptr), Fault);
  }
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
}

}  // namespace
