// The poll lock. It is an open-file-description lock: it belongs to this descriptor, not
// to the process, so a second PollLock in one process waits like another node does, and
// it still conflicts with the classic fcntl lock a sysop's tool may take on the file.
// The lock is only ever tried without blocking, so a waiting door keeps noticing the world
// through the pause it is given.
#include "pollfiles/poll_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

#include "base/fault.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/vote_journal.h"

namespace {

constexpr double kTrySeconds = 0.1;

[[noreturn]] void ThrowFileError(int err) {
  throw Fault{static_cast<int16_t>(FileErrorFromErrno(err)), 0, kPollLockFile};
}

struct flock WholeFile(short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  whole.l_pid = 0;  // must be 0 for open-file-description locks
  return whole;
}

int OpenLockFile() {
  std::string path = PollFilePath(kPollLockFile);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) ThrowFileError(errno);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw Fault{kPathFileAccessError, 0, kPollLockFile};
  }
  return fd;
}

// True when had; false when another holds it.
bool TryLock(int fd) {
  struct flock whole = WholeFile(F_WRLCK);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    if (errno != EINTR) ThrowFileError(errno);
  }
}

// Who holds the lock is written into the lock file, for the sysop and for tallyset. It is
// only information: a lock file that cannot take it does not stop the vote.
void RecordHolder(int fd) {
  std::string text = std::to_string(getpid()) + "\r\n";
  if (ftruncate(fd, 0) != 0) return;
  ssize_t written = pwrite(fd, text.data(), text.size(), 0);
  (void)written;
}

// Everything a new holder does before it changes a file.
void SetUpAsHolder(int fd) {
  RecordHolder(fd);
  FinishPendingVote();
  RemoveStaleTemporaries();
}

}  // namespace

PollLock::PollLock(double patienceSeconds, const std::function<void(double seconds)>& pause) {
  int fd = OpenLockFile();
  try {
    long tries =
        pause && patienceSeconds > 0 ? std::lround(std::ceil(patienceSeconds / kTrySeconds)) : 0;
    for (long paused = 0; !TryLock(fd); ++paused) {
      if (paused >= tries) {
        close(fd);
        return;
      }
      pause(kTrySeconds);
    }
    SetUpAsHolder(fd);
  } catch (...) {
    close(fd);  // a pause that ends the wait (a hang-up) or a failed redo lets go
    throw;
  }
  fd_ = fd;
}

PollLock::~PollLock() {
  if (fd_ < 0) return;
  int ignored = ftruncate(fd_, 0);  // no holder any more
  (void)ignored;
  close(fd_);  // closing the descriptor releases the lock
}

bool PollLock::Held() const {
  return fd_ >= 0;
}

std::optional<int> PollLockHolder() {
  std::string path = ResolvePath(kPollLockFile);
  if (path.empty()) return std::nullopt;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct flock probe = WholeFile(F_WRLCK);
  std::optional<int> holder;
  if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
    // A classic lock names its process; an open-file-description lock does not (-1), so
    // the pid its holder wrote into the file is taken.
    if (probe.l_pid > 0) {
      holder = probe.l_pid;
    } else {
      char text[24] = {};
      ssize_t length = pread(fd, text, sizeof text - 1, 0);
      int pid = 0;
      if (length > 0 && std::from_chars(text, text + length, pid).ec == std::errc{} && pid > 0) {
        holder = pid;
      }
    }
  }
  close(fd);
  return holder;
}

bool VoteJournalPending() {
  return !ResolvePath(kVoteJournalFile).empty();
}
