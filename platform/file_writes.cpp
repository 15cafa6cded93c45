// Writing the door's files: whole-file replacement, appends and cuts.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "platform/descriptors.h"
#include "platform/files.h"

namespace {

// Writes every byte, the first write() carrying the whole buffer.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

// The file a replacement lands on: a symbolic link keeps pointing at the new content.
std::string ReplacementTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable; a failure here leaves a good file, so it is ignored.
void SyncDirectory(const std::string& path) {
  int fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The temporary, made new so no link planted under its name is followed. One left by an
// earlier process of the same id is dead: it is removed and made again.
int CreateTemporary(const std::string& temporary) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    unlink(temporary.c_str());
  }
  return -1;
}

// The replaced file's owner and group, where the process may give them (root, or a group
// it belongs to); otherwise the new file stays the writer's. Done before the mode is set,
// since a change of owner clears set-id bits.
void KeepOwner(int fd, const struct stat& old) {
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
}

// Closes `fd`, keeping the first error: 0 or the door's error number.
FileError Finish(int fd, bool ok) {
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok ? 0 : FileErrorFromErrno(err);
}

// For a file the door may write in a folder it may not: the new bytes go over the old
// ones and the file is cut to their length after, so a file that does not grow needs
// no new disk space. The room is taken first, so a full disk fails before any old byte
// changes; only a crash in the middle can leave the file part old, part new.
FileError RewriteInPlace(const std::string& target, const std::string& bytes) {
  int fd = OpenRegularFile(target, O_WRONLY);
  if (fd < 0) return FileErrorFromErrno(errno);
  bool ok = true;
  if (!bytes.empty()) {
    // The file keeps its size, so a kill before the write leaves the old bytes exactly.
    int err =
        fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) == 0 ? 0 : errno;
    // A file system that cannot reserve room says so; the write then finds out itself.
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL && err != ENOSYS) {
      ok = false;
      errno = err;
    }
  }
  ok = ok && WriteAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
       fsync(fd) == 0;
  return Finish(fd, ok);
}

// The process id of a replacement temporary named `entry` for the file `name` (matched
// ignoring case): ".<name>.tmp-<digits>". 0 when it is not one.
pid_t TemporaryProcess(const std::string& entry, const std::string& name) {
  constexpr std::string_view kMark = ".tmp-";
  size_t mark = entry.rfind(kMark);
  if (entry.size() < 2 || entry[0] != '.' || mark == std::string::npos || mark < 2) return 0;
  std::string_view pidText = std::string_view(entry).substr(mark + kMark.size());
  if (pidText.empty() || pidText.size() > 9 ||
      pidText.find_first_not_of("0123456789") != std::string_view::npos) {
    return 0;
  }
  if (UpperCase(entry.substr(1, mark - 1)) != UpperCase(name)) return 0;
  pid_t pid = 0;
  std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  return pid;
}

bool ProcessGone(pid_t pid) {
  return kill(pid, 0) != 0 && errno != EPERM;
}

}  // namespace

int FileErrorFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return 61;
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;
    case ENOENT:
    case ENOTDIR:
      return 76;
    case EIO:
      return 57;
    default:
      return 75;
  }
}

std::string ReplacementTemporaryPrefix(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".tmp-";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp-";
}

FileError ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string target = ReplacementTarget(path);
  struct stat old;
  bool hadOld = stat(target.c_str(), &old) == 0;
  mode_t mode = hadOld ? (old.st_mode & 07777) : NewFileMode();
  std::string temporary = ReplacementTemporaryPrefix(target) + std::to_string(getpid());
  int fd = CreateTemporary(temporary);
  if (fd < 0) {
    int err = errno;
    bool folderLocked = err == EACCES || err == EPERM;
    if (folderLocked && hadOld && S_ISREG(old.st_mode)) return RewriteInPlace(target, bytes);
    return FileErrorFromErrno(err);
  }
  if (hadOld) KeepOwner(fd, old);
  bool written = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  FileError error = Finish(fd, written);
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
    error = FileErrorFromErrno(errno);
  }
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  SyncDirectory(target);
  // A writer killed at its rename left its temporary here; the next one clears it away.
  RemoveDeadReplacementTemporaries(target);
  return 0;
}

FileError WriteFileRange(const std::string& path, size_t offset, const std::string& bytes) {
  int fd = OpenRegularFile(path, O_WRONLY);
  if (fd < 0) return FileErrorFromErrno(errno);
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t put =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  return Finish(fd, ok && fsync(fd) == 0);
}

FileError AppendToFile(const std::string& path, const std::string& bytes) {
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return FileErrorFromErrno(errno);
  return Finish(fd, WriteAll(fd, bytes));
}

FileError TruncateFile(const std::string& path, size_t size) {
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) return FileErrorFromErrno(errno);
  return 0;
}

void RemoveDeadReplacementTemporaries(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  RemoveDeadReplacementTemporaries(folder, {path.substr(folder.size())});
}

void RemoveDeadReplacementTemporaries(const std::string& folder,
                                      const std::vector<std::string>& names) {
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(listing)) {
    for (const std::string& name : names) {
      pid_t pid = TemporaryProcess(entry->d_name, name);
      if (pid <= 0) continue;
      if (pid != getpid() && ProcessGone(pid)) stale.push_back(entry->d_name);
      break;  // an entry is the temporary of one name at most
    }
  }
  closedir(listing);
  for (const std::string& entry : stale) unlink((folder + entry).c_str());
}

FileError SyncFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FileErrorFromErrno(errno);
  int status = fsync(fd);
  int err = errno;
  close(fd);
  return status == 0 ? 0 : FileErrorFromErrno(err);
}

FileError RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return FileErrorFromErrno(errno);
  return 0;
}
