#include "pollfiles/vote_journal.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "base/fault.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "tests/support/door_test.h"

namespace {

const std::string kOldVotes = "0\r\n0\r\n2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
const std::string kNewVotes = "0\r\n0\r\n3\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";

VoteJournal JohnVotesForThree(uint64_t votersSize) {
  VoteJournal vote;
  vote.votersSize = votersSize;
  vote.name = "JOHN";
  vote.tallies[3] = 3;
  return vote;
}

// A process id that is certainly not running: a child that has ended and been reaped.
pid_t DeadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class VoteJournalTest : public DoorTest {
 protected:
  // The next holder of the lock finds the journal.
  void TakeLock() {
    PollLock lock(0, nullptr);
    ASSERT_TRUE(lock.Held());
  }
};

TEST_F(VoteJournalTest, JournalIsTheSizeTheNameAndTheTallies) {
  WriteVoteJournal(JohnVotesForThree(8));
  EXPECT_EQ(ReadFile(kVoteJournalFile), "8\r\nJOHN\r\n" + kNewVotes);
  EXPECT_TRUE(VoteJournalPending());
  std::optional<VoteJournal> read = ReadVoteJournal();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->votersSize, 8u);
  EXPECT_EQ(read->name, "JOHN");
  EXPECT_EQ(read->tallies, JohnVotesForThree(8).tallies);
  RemoveVoteJournal();
  EXPECT_FALSE(VoteJournalPending());
  EXPECT_EQ(ReadVoteJournal(), std::nullopt);
}

struct RedoCase {
  const char* name;
  const char* voters;  // nullptr: voters.dat is gone
  uint64_t votersSize;
  const char* after;
};

class RedoTest : public VoteJournalTest, public ::testing::WithParamInterface<RedoCase> {};

TEST_P(RedoTest, NextHolderFinishesTheVoteOnceHoweverOftenItRuns) {
  const RedoCase& c = GetParam();
  WriteFile("votes.dat", kOldVotes);
  if (c.voters) WriteFile("voters.dat", c.voters);
  WriteVoteJournal(JohnVotesForThree(c.votersSize));
  TakeLock();
  EXPECT_EQ(ReadFile("votes.dat"), kNewVotes);
  EXPECT_EQ(ReadFile("voters.dat"), c.after);
  EXPECT_FALSE(VoteJournalPending());
  // A holder that died during the redo leaves the same journal: redone, nothing doubles.
  WriteVoteJournal(JohnVotesForThree(c.votersSize));
  TakeLock();
  EXPECT_EQ(ReadFile("voters.dat"), c.after);
  EXPECT_EQ(ReadFile("votes.dat"), kNewVotes);
}

INSTANTIATE_TEST_SUITE_P(
    CrashStates, RedoTest,
    ::testing::Values(RedoCase{"BeforeTheName", "NOBODY\r\n", 8, "NOBODY\r\nJOHN\r\n"},
                      RedoCase{"AfterTheName", "NOBODY\r\nJOHN\r\n", 8, "NOBODY\r\nJOHN\r\n"},
                      RedoCase{"TornName", "NOBODY\r\nJO", 8, "NOBODY\r\nJOHN\r\n"},
                      RedoCase{"ListWithoutLastLineEnd", "NOBODY", 6, "NOBODY\r\nJOHN\r\n"},
                      RedoCase{"ListWithoutLastLineEndAfterTheName", "NOBODY\r\nJOHN\r\n", 6,
                               "NOBODY\r\nJOHN\r\n"},
                      // Edits by hand since the crash are never cut through.
                      RedoCase{"NameAddedByHand", "NOBODY\r\nANN\r\n", 8,
                               "NOBODY\r\nANN\r\nJOHN\r\n"},
                      RedoCase{"NamePresentAfterAnEdit", "NOBODY\r\nANN\r\n john\r\n", 8,
                               "NOBODY\r\nANN\r\n john\r\n"},
                      RedoCase{"ListCutByHand", "NOB", 8, "NOB\r\nJOHN\r\n"},
                      RedoCase{"ListRemoved", nullptr, 8, "JOHN\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoteJournalTest, DamagedJournalIsAFaultAndTouchesNothing) {
  WriteFile("votes.dat", kOldVotes);
  WriteFile("voters.dat", "NOBODY\r\n");
  for (const std::string& journal :
       {std::string("8\r\nJOHN\r\n0\r\n"), "x8\r\nJOHN\r\n" + kNewVotes, "8\r\n\r\n" + kNewVotes}) {
    WriteFile(kVoteJournalFile, journal);
    try {
      PollLock lock(0, nullptr);
      ADD_FAILURE() << "no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.code, kInputPastEnd);
    }
    EXPECT_EQ(ReadFile("votes.dat"), kOldVotes);
    EXPECT_EQ(ReadFile("voters.dat"), "NOBODY\r\n");
    EXPECT_TRUE(VoteJournalPending());
  }
  // The lock was let go with the fault: once the journal is dealt with, it can be had.
  RemoveVoteJournal();
  TakeLock();
}

TEST_F(VoteJournalTest, HolderRemovesOnlyTemporariesOfThePollFilesWhoseProcessIsGone) {
  std::string dead = std::to_string(DeadPid());
  std::string live = std::to_string(getppid());
  std::set<std::string> stale = {".votes.dat.tmp-" + dead,   ".VOTERS.DAT.tmp-" + dead,
                                 ".tallymo.jnl.tmp-" + dead, ".sysop.cfg.tmp-" + dead,
                                 ".tallymo.log.tmp-" + dead, ".ldisplay.dat.tmp-" + dead};
  std::set<std::string> kept = {"votes.dat.bak",
                                "votes.dat.tmp-" + dead,
                                ".votes.dat.tmp-" + live,
                                ".votes.dat.tmp-" + std::to_string(getpid()),
                                ".votes.dat.tmp-12ab",
                                ".votes.dat.tmp-",
                                ".tallymo.cfg.tmp-" + dead,
                                ".notes.txt.tmp-" + dead,
                                ".tmp-" + dead};
  for (const auto& name : stale) WriteFile(name, "x");
  for (const auto& name : kept) WriteFile(name, "x");
  TakeLock();
  for (const auto& name : stale) EXPECT_FALSE(FileExists(name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(FileExists(name)) << name;
}

}  // namespace

// The voter list grows by a line a voter and has no size bound: a vote and its redo work on
// the list's end, so a list past the whole-file read bound is never cut back or doubled.
TEST_F(VoteJournalTest, VoterListPastTheWholeFileBoundKeepsEveryVoter) {
  std::string list;
  for (int n = 0; list.size() <= kMaxWholeFileBytes; ++n)
    list += "VOTER" + std::to_string(n) + "\r\n";
  WriteFile("votes.dat", kOldVotes);
  WriteFile("voters.dat", list + "JO");  // a crash tore the last append
  WriteVoteJournal(JohnVotesForThree(list.size()));
  TakeLock();
  EXPECT_EQ(ReadFile("voters.dat"), list + "JOHN\r\n");
  EXPECT_EQ(ReadFile("votes.dat"), kNewVotes);
  EXPECT_EQ(RecordVote(1, "JOHN", 0, nullptr), VoteResult::kAlreadyVoted);
  EXPECT_EQ(RecordVote(1, "ANN", 0, nullptr), VoteResult::kCounted);
  EXPECT_EQ(ReadFile("voters.dat"), list + "JOHN\r\nANN\r\n");
}

// A name whose first bytes look like a byte-order mark, voting first on an empty list, is
// barred like any other (the line reader drops such a mark from a file's first line).
TEST_F(VoteJournalTest, NameBeginningWithAByteOrderMarkIsBarredAfterItsVote) {
  const std::string name = "\xEF\xBB\xBFX";
  WriteFile("votes.dat", kOldVotes);
  WriteFile("voters.dat", "");
  EXPECT_EQ(RecordVote(1, name, 0, nullptr), VoteResult::kCounted);
  EXPECT_TRUE(HasVoted(name));
  EXPECT_EQ(RecordVote(1, name, 0, nullptr), VoteResult::kAlreadyVoted);
}
