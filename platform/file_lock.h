// The lock that serialises changes of files several processes share.
#pragma once

#include <string>

// An exclusive advisory lock (fcntl) held by all nodes and tallyset around a change of
// the shared poll files. Blocks until it is had; released by the destructor.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& lockFilePath);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
