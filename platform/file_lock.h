// A lock on a whole file, shared by processes that open the same file: exclusive for a
// writer, or its shared side for readers, who only exclude writers. It is an
// open-file-description lock: it belongs to the descriptor, not to the process, so two
// descriptors in one process exclude each other as two processes do, and it still
// conflicts with the classic fcntl lock another tool may take on the file. It is only ever
// tried without blocking, so a waiting caller keeps noticing the world between tries.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/files.h"

// Opens (creating, mode 0644) the lock file at `path` for reading and writing, without
// blocking on a FIFO. The descriptor; -1 with `error` set when it cannot be opened or is
// not a regular file (75).
int OpenLockFile(const std::string& path, FileError& error);
// Closing the descriptor lets the lock go.
void CloseLockFile(int fd);

// A lock file left open between holds, so a reader that locks often opens it once.
struct KeptLockFile {
  std::string path;
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};
// The kept descriptor while its path still names the file it has open (one look at the
// name), else -1.
int ReuseKeptLockFile(const KeptLockFile& kept);
// Opens (and creates) the lock file at `path` as OpenLockFile does and keeps it in place of
// the one kept before, which is closed.
int KeepLockFileOpen(const std::string& path, KeptLockFile& kept, FileError& error);
// Lets the lock go and keeps the descriptor.
void UnlockFile(int fd);

enum class LockSide { kExclusive, kShared };

// Tries for the lock without blocking: 0 with `had` telling whether it was had (false
// when another holds it in a way that excludes this side), else the error.
FileError TryLockFile(int fd, bool& had, LockSide side = LockSide::kExclusive);

// Writes this process's id into the lock file, for whoever asks who holds it. Only
// information: a file that cannot take it is left as it is.
void RecordLockHolder(int fd);
// Empties the lock file: no holder any more.
void ClearLockHolder(int fd);

// The process id of whoever holds the lock on the file at `path` exclusively, when someone
// does: the one a classic lock names, else the one its holder recorded. Readers on the
// shared side are not holders.
std::optional<int> LockFileHolder(const std::string& path);
