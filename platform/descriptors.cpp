#include "platform/descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool IsSocketDescriptor(int descriptor) {
  struct stat info;
  if (descriptor < 0 || fstat(descriptor, &info) != 0) return false;
  return S_ISSOCK(info.st_mode);
}

bool StandardIoIsTerminal() {
  return StandardInputIsTerminal() && StandardOutputIsTerminal();
}

bool StandardInputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode, uint64_t* size) {
  // Without O_NONBLOCK, open() of a FIFO waits for a writer that may never come.
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;  // reported as a file that cannot be accessed
    return -1;
  }
  if (size != nullptr) *size = static_cast<uint64_t>(info.st_size);
  // A regular file's reads never wait, so a file opened only to be read keeps the flag.
  if ((flags & O_ACCMODE) == O_RDONLY) return fd;
  int current = fcntl(fd, F_GETFL);
  if (current >= 0) fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
  return fd;
}
