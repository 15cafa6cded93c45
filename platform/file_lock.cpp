/*
 * Takes, drops and queries whole-file locks through fcntl, with every request built by WholeFile.
 * Recording or clearing the holder does not check the lock, so both belong between a successful
 * TryLockFile and UnlockFile; otherwise they would wipe another holder's id. Frequent readers try
 * ReuseKeptLockFile first and call KeepLockFileOpen when it answers -1.
 */
#include "platform/file_lock.h"

#include "platform/descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace {

struct flock WholeFile(short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  // Length 0 reaches to the end of the file however far it grows, so an empty lock file can be
  // locked too.
  whole.l_len = 0;
  whole.l_pid = 0;  // must be 0 for open-file-description locks
  return whole;
}

}  // namespace

int OpenLockFile(const std::string& path, FileError& error) {
  int fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0644);
  error = fd < 0 ? FileErrorFromErrno(errno) : 0;
  return fd;
}

void CloseLockFile(int fd) {
  if (fd >= 0) close(fd);
}

int ReuseKeptLockFile(const KeptLockFile& kept) {
  struct stat named;
  if (kept.fd < 0 || stat(kept.path.c_str(), &named) != 0) return -1;
  // If the file was deleted and made again, a lock on the old inode would exclude nobody who opens
  // the new one.
  return named.st_dev == kept.device && named.st_ino == kept.inode ? kept.fd : -1;
}

int KeepLockFileOpen(const std::string& path, KeptLockFile& kept, FileError& error) {
  CloseLockFile(kept.fd);
  kept = KeptLockFile{};
  int fd = OpenLockFile(path, error);
  struct stat opened {};
  if (fd >= 0 && fstat(fd, &opened) != 0) opened = {};  // never matched: opened again next time
  if (fd >= 0) kept = {path, fd, opened.st_dev, opened.st_ino};
  return fd;
}

void UnlockFile(int fd) {
  struct flock whole = WholeFile(F_UNLCK);
  while (fcntl(fd, F_OFD_SETLK, &whole) != 0 && errno == EINTR) {
  }
}

FileError TryLockFile(int fd, bool& had, LockSide side) {
  struct flock whole = WholeFile(side == LockSide::kShared ? F_RDLCK : F_WRLCK);
  for (;;) {
    had = fcntl(fd, F_OFD_SETLK, &whole) == 0;
    if (had) return 0;
    // Either code means a conflicting lock, which is an answer and not an error: `had` stays
    // false.
    if (errno == EAGAIN || errno == EACCES) return 0;
    if (errno != EINTR) return FileErrorFromErrno(errno);
  }
}

void RecordLockHolder(int fd) {
  std::string text = std::to_string(getpid()) + "\r\n";
  // Emptied first, so a shorter id leaves no digits of a longer one behind.
  if (ftruncate(fd, 0) != 0) return;
  ssize_t written = pwrite(fd, text.data(), text.size(), 0);
  (void)written;
}

void ClearLockHolder(int fd) {
  int ignored = ftruncate(fd, 0);
  (void)ignored;
}

std::optional<int> LockFileHolder(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  // A read-lock probe meets only a writer's lock: readers of the counts hold no node up.
  struct flock probe = WholeFile(F_RDLCK);
  std::optional<int> holder;
  // The kernel sets the type to F_UNLCK when nothing conflicts; otherwise it fills the probe with
  // the lock in the way.
  if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
    // A classic lock names its process; an open-file-description lock does not (-1), so
    // the pid its holder wrote into the file is taken.
    if (probe.l_pid > 0) {
      holder = probe.l_pid;
    } else {
      char text[24] = {};
      ssize_t length = pread(fd, text, sizeof text - 1, 0);
      int pid = 0;
      // Parsing stops at the CR, so "4711\r\n" gives 4711; an empty file gives no holder even
      // though the lock is held.
      if (length > 0 && std::from_chars(text, text + length, pid).ec == std::errc{} && pid > 0) {
        holder = pid;
      }
    }
  }
  close(fd);
  return holder;
}
