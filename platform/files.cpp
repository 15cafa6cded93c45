#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The entry of `directory` whose name matches `name` ignoring case; several matches
// give the smallest name, so the answer does not depend on directory order.
std::string MatchInDirectory(const std::string& directory, const std::string& name) {
  DIR* listing = opendir(directory.c_str());
  if (!listing) return "";
  std::string found;
  while (const dirent* entry = readdir(listing)) {
    std::string candidate = entry->d_name;
    if (!SameIgnoringCase(candidate, name)) continue;
    if (found.empty() || candidate < found) found = candidate;
  }
  closedir(listing);
  return found;
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Reads an open descriptor to its end; false on a read error (a directory, say).
bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  while (true) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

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

}  // namespace

std::string ResolvePath(const std::string& path) {
  if (path.empty()) return "";
  if (Exists(path)) return path;
  std::vector<std::string> parts = SplitComponents(path);
  std::string result;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string prefix = i == 0 ? "" : result + "/";
    if (part.empty() || part == "." || part == ".." || Exists(prefix + part)) {
      result = prefix + part;
      continue;
    }
    std::string directory = i == 0 ? "." : (result.empty() ? "/" : result);
    std::string match = MatchInDirectory(directory, part);
    if (match.empty()) return "";
    result = prefix + match;
  }
  return Exists(result) ? result : "";
}

bool FileExists(const std::string& path) {
  return !ResolvePath(path).empty();
}

bool IsPlainFile(const std::string& path) {
  std::string found = ResolvePath(path);
  struct stat info {};
  return !found.empty() && stat(found.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return std::nullopt;
  int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  bool ok = ReadAll(fd, bytes);
  close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadFileRange(const std::string& path, size_t offset, size_t count) {
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return std::nullopt;
  int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string bytes;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (ok && bytes.size() < count) {
    char buffer[65536];
    size_t want = std::min(sizeof buffer, count - bytes.size());
    ssize_t got = pread(fd, buffer, want, static_cast<off_t>(offset + bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes->size()) {
    size_t end = bytes->find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(bytes->substr(start));  // a last line without an ending
      break;
    }
    size_t length = end - start;
    if (length > 0 && (*bytes)[end - 1] == '\r') --length;
    lines.push_back(bytes->substr(start, length));
    start = end + 1;
  }
  return lines;
}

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

FileError ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string target = ReplacementTarget(path);
  struct stat old;
  mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  std::string temporary = target + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return FileErrorFromErrno(errno);
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return FileErrorFromErrno(err);
  }
  SyncDirectory(target);
  return 0;
}

FileError WriteFileRange(const std::string& path, size_t offset, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return FileErrorFromErrno(errno);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t put =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  ok = ok && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok ? 0 : FileErrorFromErrno(err);
}

FileError AppendToFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return FileErrorFromErrno(errno);
  bool ok = WriteAll(fd, bytes);
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok ? 0 : FileErrorFromErrno(err);
}

FileError TruncateFile(const std::string& path, size_t size) {
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) return FileErrorFromErrno(errno);
  return 0;
}
