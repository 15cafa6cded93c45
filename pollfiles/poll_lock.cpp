// The poll lock: an exclusive lock on the whole of tallymo.lck, or its shared side for readers (see
// platform/file_lock.h), only ever tried without blocking, so a waiting door keeps noticing the
// world through the pause it is given.
#include "pollfiles/poll_lock.h"

#include "base/fault.h"
#include "base/rounding.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/reset_journal.h"
#include "pollfiles/vote_journal.h"

namespace {

constexpr double kTrySeconds = 0.1;

int OpenPollLockFile() {
  FileError error = 0;
  int fd = OpenLockFile(PollFilePath(kPollLockFile), error);
  ThrowOnFileError(error, kPollLockFile);
  return fd;
}

// True when had; false when another holds it.
bool TryLock(int fd, LockSide side) {
  bool had = false;
  ThrowOnFileError(TryLockFile(fd, had, side), kPollLockFile);
  return had;
}

// Readers lock at every menu draw: their descriptor stays open for the session, and is
// opened again only when tallymo.lck is no longer the file it has open.
KeptLockFile keptReadLock;

int OpenReadLockFile() {
  int fd = ReuseKeptLockFile(keptReadLock);
  if (fd >= 0) return fd;
  FileError error = 0;
  fd = KeepLockFileOpen(PollFilePath(kPollLockFile), keptReadLock, error);
  ThrowOnFileError(error, kPollLockFile);
  return fd;
}

// Lets go of what TakeLock opened for `side`: the writer's descriptor is closed, the
// reader's kept.
void LetGo(int fd, LockSide side) {
  if (side == LockSide::kShared) {
    UnlockFile(fd);
  } else {
    CloseLockFile(fd);
  }
}

// Tries for the lock through `pause` for at most `patienceSeconds`: the descriptor that
// holds it, or -1 when another kept it that long.
int TakeLock(LockSide side, double patienceSeconds, const std::function<void(double)>& pause) {
  int fd = side == LockSide::kShared ? OpenReadLockFile() : OpenPollLockFile();
  try {
    long tries =
        pause && patienceSeconds > 0 ? RoundHalfAway(RoundUp(patienceSeconds / kTrySeconds)) : 0;
    for (long paused = 0; !TryLock(fd, side); ++paused) {
      if (paused >= tries) {
        LetGo(fd, side);
        return -1;
      }
      pause(kTrySeconds);
    }
  } catch (...) {
    LetGo(fd, side);  // a pause that ends the wait (a hang-up) lets go
    throw;
  }
  return fd;
}

// Everything a new holder does before it changes a file. Who holds the lock is written
// into the lock file, for the sysop and for tallyset. The journal holds a vote or a reset,
// never both; the folder of a finished reset is given back.
std::string SetUpAsHolder(int fd) {
  RecordLockHolder(fd);
  std::optional<std::string> reset = FinishPendingReset();
  FinishPendingVote();
  RemoveStaleTemporaries();
  return reset.value_or("");
}

}  // namespace

PollLock::PollLock(double patienceSeconds, const std::function<void(double seconds)>& pause) {
  int fd = TakeLock(LockSide::kExclusive, patienceSeconds, pause);
  if (fd < 0) return;
  try {
    finishedReset_ = SetUpAsHolder(fd);
  } catch (...) {
    CloseLockFile(fd);  // a failed redo lets go
    throw;
  }
  fd_ = fd;
}

PollLock::~PollLock() {
  if (fd_ < 0) return;
  ClearLockHolder(fd_);  // no holder any more
  CloseLockFile(fd_);    // closing the descriptor releases the lock
}

bool PollLock::Held() const {
  return fd_ >= 0;
}

PollReadLock::PollReadLock(double patienceSeconds, const std::function<void(double seconds)>& pause)
    : fd_(TakeLock(LockSide::kShared, patienceSeconds, pause)) {}

PollReadLock::~PollReadLock() {
  if (fd_ >= 0) UnlockFile(fd_);
}

bool PollReadLock::Held() const {
  return fd_ >= 0;
}

std::optional<int> PollLockHolder() {
  std::string path = ResolvePath(kPollLockFile);
  if (path.empty()) return std::nullopt;
  return LockFileHolder(path);
}

bool VoteJournalPending() {
  return SeldomFileExists(kVoteJournalFile);
}
