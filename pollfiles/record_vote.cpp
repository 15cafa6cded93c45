// A vote as one transaction of the poll's files: under the lock every node shares,
// journalled before voters.dat and votes.dat change.
#include <climits>

#include "base/fault.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/vote_journal.h"

namespace {

// A name the voter list can hold as one line.
bool IsPollName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  }
  return true;
}

}  // namespace

VoteResult RecordVote(int picture, const std::string& name, double patienceSeconds,
                      const std::function<void(double seconds)>& pause) {
  if (picture < 1 || picture > kPollPictures) throw Fault{kSubscriptOutOfRange, 0};
  if (!IsPollName(name)) throw Fault{kIllegalFunctionCall, 0};
  PollLock lock(patienceSeconds, pause);
  if (!lock.Held()) return VoteResult::kBusy;
  // Another node may have counted votes, or this name, since this session last looked.
  if (HasVoted(name)) return VoteResult::kAlreadyVoted;
  ReadTallies();
  if (ballot.tallies[picture] == INT32_MAX) throw Fault{kOverflow, 0, "votes.dat"};
  VoteJournal vote;
  vote.name = name;
  vote.tallies = ballot.tallies;
  vote.tallies[picture] += 1;
  vote.votersSize = VoterListSize(PollFilePath("voters.dat"));
  WriteVoteJournal(vote);
  try {
    ApplyVote(vote);
  } catch (const Fault&) {
    // Counted whole or not at all: with a file not written, the name comes off the list
    // again so the caller is not barred from a vote that never counted.
    UndoVote(vote);
    throw;
  }
  RemoveVoteJournal();
  ballot.tallies = vote.tallies;
  ReadTallies();
  return VoteResult::kCounted;
}
