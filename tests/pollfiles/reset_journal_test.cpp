/*
 * Leaves behind what a reset killed part way would leave, lets the next holder of the poll lock
 * find it, and checks the files afterwards. A reset is announced in a journal, the old round is
 * copied into a history folder, and then the round's files are replaced. Taking the lock is what
 * finishes a reset found in the journal, so the tests write the journal first and construct a
 * PollLock, or call RecordVote, last. The fixture lays down an old round whose contents differ
 * from the new one in each file.
 */
#include "pollfiles/reset_journal.h"

#include <filesystem>

#include "base/fault.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/vote_journal.h"
#include "tests/support/door_test.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldVotes = Lines({"4", "1", "0", "0", "0", "0", "0", "0", "0", "2"});
const std::string kNewVotes = Lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
const std::string kOldVoters = Lines({"NOBODY", "ANN", "BOB"});
const std::string kOldLog = Lines({"LOG reset on 04-01-2024", "ANN enter the game"});
const ResetJournal kReset{"history/2024-05-01-093000", "05-01-2024"};
// The copy's name while it is being filled; it gets the name in kReset only once it is whole.
const std::string kCopy = "history/.2024-05-01-093000.part";

class ResetJournalTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    WriteFile("votes.dat", kOldVotes);
    WriteFile("voters.dat", kOldVoters);
    WriteFile("tallymo.log", kOldLog);
  }
  void ExpectNewRoundWithTheOldKept() {
    EXPECT_EQ(ReadFile("votes.dat"), kNewVotes);
    EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
    EXPECT_EQ(ReadFile("tallymo.log"), "LOG reset on 05-01-2024\r\n");
    EXPECT_EQ(ReadFile(kReset.folder + "/votes.dat"), kOldVotes);
    EXPECT_EQ(ReadFile(kReset.folder + "/voters.dat"), kOldVoters);
    EXPECT_EQ(ReadFile(kReset.folder + "/tallymo.log"), kOldLog);
    EXPECT_FALSE(fs::exists(kCopy));
    EXPECT_FALSE(VoteJournalPending());
    // One entry only: the redo must use the folder named in the journal, not add a second one
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("history"), fs::directory_iterator()), 1);
  }
};

// What a holder killed at each stage of a reset leaves, and the next holder's redo.
struct CrashState {
  const char* stage;
  bool copyBegun;     // the copy folder holds part of the round
  bool copyRenamed;   // the copy is whole under its own name
  // With 2, votes.dat and voters.dat are new and tallymo.log is still old. Anything above 0 needs
  // copyRenamed, or the old round would be lost.
  int filesReplaced;  // of votes.dat, voters.dat, tallymo.log, in that order
};

class CrashStateTest : public ResetJournalTest, public ::testing::WithParamInterface<CrashState> {};

TEST_P(CrashStateTest, NextHolderOfTheLockFinishesTheReset) {
  const CrashState& state = GetParam();
  WriteResetJournal(kReset);
  if (state.copyBegun) {
    fs::create_directories(kCopy);
    // If the redo kept this file instead of copying again, the history would hold one line and not
    // the ten of kOldVotes.
    WriteFile(kCopy + "/votes.dat", "0\r\n");  // torn
  }
  if (state.copyRenamed) {
    fs::create_directories(kReset.folder);
    // Copies the files while they are still old, so this must come before the loop that replaces
    // them.
    for (const char* name : kRoundFiles) fs::copy_file(name, kReset.folder + "/" + name);
  }
  // Same order as kRoundFiles, since one index serves both.
  std::string newRound[] = {kNewVotes, "NOBODY\r\n", "LOG reset on 05-01-2024\r\n"};
  for (int n = 0; n < state.filesReplaced; ++n) WriteFile(kRoundFiles[n], newRound[n]);

  PollLock lock(0, nullptr);
  ASSERT_TRUE(lock.Held());
  EXPECT_EQ(lock.FinishedReset(), kReset.folder);
  ExpectNewRoundWithTheOldKept();
}

INSTANTIATE_TEST_SUITE_P(Stages, CrashStateTest,
                         ::testing::Values(CrashState{"JournalOnly", false, false, 0},
                                           CrashState{"CopyTorn", true, false, 0},
                                           CrashState{"CopyRenamed", false, true, 0},
                                           CrashState{"TalliesZeroed", false, true, 1},
                                           CrashState{"VotersCleared", false, true, 2},
                                           CrashState{"AllReplaced", false, true, 3}),
                         [](const auto& info) { return std::string(info.param.stage); });

// A door is a holder too: its vote after a killed reset counts in the new round.
TEST_F(ResetJournalTest, VoteAfterAnUnfinishedResetCountsInTheNewRound) {
  WriteResetJournal(kReset);
  WriteFile("votes.dat", kNewVotes);  // killed after the first file of the new round
  // The reset is finished before the vote is counted; otherwise CY would be added to the old list,
  // after ANN and BOB.
  ASSERT_EQ(RecordVote(2, "CY", 0, nullptr), VoteResult::kCounted);
  EXPECT_EQ(ReadFile("votes.dat"), Lines({"0", "1", "0", "0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(ReadFile("voters.dat"), Lines({"NOBODY", "CY"}));
  EXPECT_EQ(ReadFile(kReset.folder + "/voters.dat"), kOldVoters);
}

// A journal that names anything but a history folder is never acted on.
TEST_F(ResetJournalTest, DamagedJournalIsAFaultAndTouchesNothing) {
  fs::create_directory("keep");
  WriteFile("keep/file", "x");
  // In turn: no folder or date, a path climbing out of history, a folder outside it, an empty
  // folder name, an empty date.
  for (const std::string& text :
       {Lines({"RESET"}), Lines({"RESET", "history/../keep", "05-01-2024"}),
        Lines({"RESET", "keep", "05-01-2024"}), Lines({"RESET", "history/", "05-01-2024"}),
        Lines({"RESET", "history/2024-05-01-093000", ""})}) {
    WriteFile("tallymo.jnl", text);
    try {
      // Each pass also relies on the fault before it having let the lock go, as a second holder in
      // this process is turned away.
      PollLock lock(0, nullptr);
      ADD_FAILURE() << "no fault for " << text;
    } catch (const Fault& fault) {
      EXPECT_STREQ(fault.file, "tallymo.jnl");
    }
    EXPECT_EQ(ReadFile("votes.dat"), kOldVotes);
    EXPECT_EQ(ReadFile("keep/file"), "x");
    EXPECT_FALSE(fs::exists("history"));
  }
}

TEST_F(ResetJournalTest, PlanSkipsFoldersAndCopyFoldersThatAreThere) {
  fs::create_directories("history/2024-05-01-093000");
  fs::create_directories("history/.2024-05-01-093000-2.part");
  // The plain name is taken by a finished folder and -2 by a copy in progress, so -3 is the first
  // free one.
  EXPECT_EQ(PlanReset("2024-05-01-093000", "05-01-2024").folder, "history/2024-05-01-093000-3");
}

}  // namespace
