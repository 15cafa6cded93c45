// The lock every node and tallyset hold around a change of the poll's files, and the
// vote journal that makes a vote one transaction across votes.dat and voters.dat.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The journal of a vote being counted or a reset under way, in the door directory beside
// the lock file.
inline constexpr const char* kVoteJournalFile = "tallymo.jnl";

// Holds tallymo.lck (an exclusive lock on the whole file) for as long as it lives.
// Taking it first finishes a vote or a reset that a crashed holder left journalled, then
// removes the temporary files of the poll's files that a dead process left behind. A lock
// file that cannot be opened, or a journalled change that cannot be finished, is a Fault.
class PollLock {
 public:
  // Tries for the lock without blocking; between tries calls pause(seconds) (which may
  // throw to stop waiting, e.g. on a hang-up) and gives up once `patienceSeconds` of
  // pauses have passed. Held() tells whether it was had. Without a pause it tries once.
  PollLock(double patienceSeconds, const std::function<void(double seconds)>& pause);
  ~PollLock();
  PollLock(const PollLock&) = delete;
  PollLock& operator=(const PollLock&) = delete;
  bool Held() const;
  // The history folder of a reset this holder found unfinished and finished; "" if none.
  const std::string& FinishedReset() const { return finishedReset_; }

 private:
  int fd_ = -1;
  std::string finishedReset_;
};

// The shared side of tallymo.lck, for a reader of the poll's files: readers never wait for
// one another, only for a node or tallyset changing the files. It finishes nothing and
// records no holder. Waits as PollLock does; Held() tells whether it was had.
class PollReadLock {
 public:
  PollReadLock(double patienceSeconds, const std::function<void(double seconds)>& pause);
  ~PollReadLock();
  PollReadLock(const PollReadLock&) = delete;
  PollReadLock& operator=(const PollReadLock&) = delete;
  bool Held() const;

 private:
  int fd_ = -1;
};

// The process id recorded by the current holder of tallymo.lck, when someone holds it.
std::optional<int> PollLockHolder();
// True when a journal is waiting to be finished (a holder crashed mid-vote or mid-reset).
bool VoteJournalPending();
