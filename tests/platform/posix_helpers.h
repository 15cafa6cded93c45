// Real descriptors for the POSIX platform's tests: pseudo-terminals, environment
// settings undone at the end of a test, and reads with a cap on the wait.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/platform.h"

// A pseudo-terminal: the test holds the master, the door opens the slave by name.
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~Pty() { CloseMaster(); }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  void Write(const std::string& bytes) const {
    ssize_t n = write(master, bytes.data(), bytes.size());
    (void)n;
  }
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Reads from `fd` until `wanted` has been seen (or two seconds passed); returns all read.
inline std::string ReadUntil(int fd, const std::string& wanted) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Everything `fd` has to give right now.
inline std::string ReadWaiting(int fd) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The caller's next byte through the door's own waiting (capped at a few passes).
inline int NextCallerByte(Platform& os) {
  for (int pass = 0; pass < 3; ++pass) {
    if (int byte = os.SerialReadByte()) return byte;
    os.WaitForInput();
  }
  return os.SerialReadByte();
}
