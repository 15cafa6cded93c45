// The reset: a new round under the poll's lock, the ended round kept in history/.
#include "setup/reset.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/reset_journal.h"
#include "pollfiles/vote_journal.h"
#include "tests/setup/setup_fixture.h"

namespace {

using ResetTest = SetupTest;

// A fresh round's votes.dat: ten lines, one tally for each picture slot.
const std::string kZeroVotes = Lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});

// Starts each test with a round in progress: votes cast, two voters after the NOBODY line, and a
// log with one logon. Tests change these files, call Reset and compare both the new round and the
// folder that keeps the old one.
class ResetRound : public SetupTest {
 protected:
  void SetUp() override {
    // The base set-up goes first, so that the contents written here are the ones the test sees.
    SetupTest::SetUp();
    WriteFile("votes.dat", Lines({"4", "1", "0", "0", "0", "0", "0", "0", "0", "2"}));
    WriteFile("voters.dat", Lines({"NOBODY", "ANN", "BOB"}));
    WriteFile("tallymo.log", Lines({"LOG reset on 04-01-2024", "ANN enter the game"}));
  }
  ResetOutcome Reset() {
    // The pause callback only adds up the seconds it is asked to wait. A test can thus measure the
    // wait for the lock without spending that time.
    return ResetPoll(now, [this](double seconds) { paused += seconds; });
  }
  // Compares with the contents SetUp wrote, so a test that alters the round before the reset needs
  // its own checks.
  void ExpectKept(const std::string& folder) {
    EXPECT_EQ(ReadFile(folder + "/votes.dat"),
              Lines({"4", "1", "0", "0", "0", "0", "0", "0", "0", "2"}));
    EXPECT_EQ(ReadFile(folder + "/voters.dat"), Lines({"NOBODY", "ANN", "BOB"}));
    EXPECT_EQ(ReadFile(folder + "/tallymo.log"),
              Lines({"LOG reset on 04-01-2024", "ANN enter the game"}));
  }
};

TEST_F(ResetRound, StartsANewRoundAndKeepsTheEndedOne) {
  ResetOutcome outcome = Reset();
  ASSERT_TRUE(outcome.done) << outcome.reason;
  // The folder name is the fixture's time, 2024-05-01 09:30:00, while the log line below writes
  // the same day as month-day-year.
  EXPECT_EQ(outcome.historyDir, "history/2024-05-01-093000");
  EXPECT_EQ(ReadFile("votes.dat"), kZeroVotes);
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
  EXPECT_EQ(ReadFile("tallymo.log"), "LOG reset on 05-01-2024\r\n");
  ExpectKept(outcome.historyDir);
  EXPECT_EQ(paused, 0);
}

TEST_F(ResetRound, ResetsWithinOneSecondGetNumberedFolders) {
  ASSERT_TRUE(Reset().done);
  // The first reset emptied the round, so it is filled again to tell the second folder's contents
  // from a blank round.
  WriteFile("votes.dat", Lines({"4", "1", "0", "0", "0", "0", "0", "0", "0", "2"}));
  WriteFile("voters.dat", Lines({"NOBODY", "ANN", "BOB"}));
  WriteFile("tallymo.log", Lines({"LOG reset on 04-01-2024", "ANN enter the game"}));
  ResetOutcome second = Reset();
  EXPECT_EQ(second.historyDir, "history/2024-05-01-093000-2");
  ExpectKept(second.historyDir);
  // The clock has not moved, so the number rises again. Nothing was refilled this time, and the
  // third folder therefore keeps zero votes.
  EXPECT_EQ(Reset().historyDir, "history/2024-05-01-093000-3");
  EXPECT_EQ(ReadFile("history/2024-05-01-093000-3/votes.dat"), kZeroVotes);
}

TEST_F(ResetRound, MissingRoundFilesAreCreatedAndNotKept) {
  std::remove("voters.dat");
  std::remove("tallymo.log");
  ResetOutcome outcome = Reset();
  ASSERT_TRUE(outcome.done) << outcome.reason;
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
  EXPECT_EQ(ReadFile("tallymo.log"), "LOG reset on 05-01-2024\r\n");
  EXPECT_TRUE(std::filesystem::exists(outcome.historyDir + "/votes.dat"));
  EXPECT_FALSE(std::filesystem::exists(outcome.historyDir + "/voters.dat"));
}

TEST_F(ResetRound, HeldLockIsWaitedForTwentySecondsThenNothingChanges) {
  LockHolder node;
  ASSERT_TRUE(node.Held());
  ResetOutcome outcome = Reset();
  EXPECT_FALSE(outcome.done);
  // The wait is compared within one second, so it need not add up to exactly 20.
  EXPECT_NEAR(paused, 20, 1.0);
  EXPECT_NE(outcome.reason.find("held by process " + std::to_string(node.Pid())), std::string::npos)
      << outcome.reason;
  EXPECT_EQ(ReadFile("voters.dat"), Lines({"NOBODY", "ANN", "BOB"}));
  // No folder may appear before the lock is held, or a refused reset would leave an empty round
  // behind.
  EXPECT_FALSE(std::filesystem::exists("history"));
}

TEST_F(ResetRound, UnfinishedVoteIsFinishedIntoTheEndedRound) {
  VoteJournal vote;
  // The journal carries the size of voters.dat as it is before CY is added.
  vote.votersSize = ReadFile("voters.dat").size();
  vote.name = "CY";
  // Index 0 is unused and pictures start at 1. Compared with SetUp's votes, only picture 3
  // changes, from 0 to 1.
  vote.tallies = {0, 4, 1, 1, 0, 0, 0, 0, 0, 0, 2};
  WriteVoteJournal(vote);  // a node died between the journal and the files
  ResetOutcome outcome = Reset();
  ASSERT_TRUE(outcome.done) << outcome.reason;
  EXPECT_FALSE(VoteJournalPending());
  // The pending vote is completed before the files are kept, so CY belongs to the old round and
  // the new one starts at zero.
  EXPECT_EQ(ReadFile(outcome.historyDir + "/voters.dat"), Lines({"NOBODY", "ANN", "BOB", "CY"}));
  EXPECT_EQ(ReadFile(outcome.historyDir + "/votes.dat"),
            Lines({"4", "1", "1", "0", "0", "0", "0", "0", "0", "2"}));
  EXPECT_EQ(ReadFile("votes.dat"), kZeroVotes);
}

// A reset a killed tallyset left is the one asked for again: it is finished, and no second
// folder keeps the new round's empty files.
TEST_F(ResetRound, UnfinishedResetIsFinishedInsteadOfStartingAnother) {
  // Folder and date differ from the fixture's time, which shows that the journal's values are used
  // and not those of the new request.
  ResetJournal killed{"history/2024-04-30-235959", "04-30-2024"};
  WriteResetJournal(killed);
  ResetOutcome outcome = Reset();
  ASSERT_TRUE(outcome.done) << outcome.reason;
  EXPECT_EQ(outcome.historyDir, killed.folder);
  ExpectKept(killed.folder);
  EXPECT_EQ(ReadFile("tallymo.log"), "LOG reset on 04-30-2024\r\n");
  // Counts the entries in history/; a second reset after the finished one would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("history"),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_FALSE(VoteJournalPending());
}

TEST_F(ResetRound, UnreadableRoundFileResetsNothing) {
  std::remove("voters.dat");
  // A folder under the file's name makes it unreadable whatever rights the test runs with.
  std::filesystem::create_directory("voters.dat");
  ResetOutcome outcome = Reset();
  EXPECT_FALSE(outcome.done);
  EXPECT_EQ(outcome.reason,
            "voters.dat is not a regular file that can be read; nothing was reset.");
  // The other two files must be untouched as well: the reset is refused as a whole, not stopped
  // halfway.
  EXPECT_EQ(ReadFile("tallymo.log"), Lines({"LOG reset on 04-01-2024", "ANN enter the game"}));
  EXPECT_NE(ReadFile("votes.dat"), kZeroVotes);
}

// The log gains a record every logon: one past the whole-file read bound is kept whole.
TEST_F(ResetRound, LogOfAnySizeIsKeptWhole) {
  // The loop below adds 20 bytes at a time and stops at the first size above the bound.
  std::string log;
  while (log.size() <= kMaxWholeFileBytes) log += "ANN enter the game\r\n";
  WriteFile("tallymo.log", log);
  ResetOutcome outcome = Reset();
  ASSERT_TRUE(outcome.done) << outcome.reason;
  EXPECT_EQ(ReadFile(outcome.historyDir + "/tallymo.log"), log);
  EXPECT_EQ(ReadFile("tallymo.log"), Lines({"LOG reset on 05-01-2024"}));
}

TEST_F(ResetRound, ReplacedFilesKeepTheirMode) {
  // A newly created file would take its mode from the umask, so the old mode has to be carried
  // over to the replacement.
  ASSERT_EQ(chmod("votes.dat", 0660), 0);
  ASSERT_TRUE(Reset().done);
  struct stat info {};
  ASSERT_EQ(stat("votes.dat", &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0660u);
}

TEST_F(ResetTest, MenuResetShowsItsPromptAndABusyPollItsReason) {
  std::string out = RunMenu("1\n\n5\n");
  EXPECT_NE(out.find("Enter your selection---> 1\nDoor Reset -- Press [ENTER]\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
  // Taken only now, so that the first reset finds the lock free and the second one finds it held.
  LockHolder node;
  WriteFile("voters.dat", Lines({"NOBODY", "ANN"}));
  out = RunMenu("1\n\n5\n");
  EXPECT_NE(
      out.find("Enter your selection---> 1\nWaiting for the poll's lock (tallymo.lck)...\n"
               "The door was not reset: the poll is busy: tallymo.lck (held by process " +
               std::to_string(node.Pid()) + ") was not free within 20 seconds.\nPress [ENTER]\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(ReadFile("voters.dat"), Lines({"NOBODY", "ANN"}));
}

// The menu refuses a directory that is no door directory, as --reset does.
TEST_F(ResetTest, MenuResetOutsideADoorDirectoryStartsNoPoll) {
  std::remove("sysop.cfg");
  std::remove("votes.dat");
  std::remove("voters.dat");
  std::istringstream in("1\n\n5\n");
  std::ostringstream out;
  // The console is built here instead of through RunMenu because AllSaved is asked after the menu
  // has ended.
  SetupConsole console(in, out, false, true);
  RunSetupMenu(console, World());
  EXPECT_NE(out.str().find("The door was not reset: not a door directory: no sysop.cfg / "
                           "votes.dat here.\nPress [ENTER]\n"),
            std::string::npos)
      << out.str();
  // The menu goes on to a normal exit after the refusal, so this flag is what still tells that
  // something failed.
  EXPECT_FALSE(console.AllSaved());
  EXPECT_FALSE(std::filesystem::exists("votes.dat"));
  EXPECT_FALSE(std::filesystem::exists("voters.dat"));
  EXPECT_FALSE(std::filesystem::exists("history"));
}

}  // namespace
