#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

DirectoryLock::DirectoryLock(const std::string& lockFilePath) {
  fd_ = open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  int status;
  do {
    status = fcntl(fd_, F_SETLKW, &whole);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    close(fd_);
    fd_ = -1;
  }
}

// Closing the descriptor releases the lock.
DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) close(fd_);
}
