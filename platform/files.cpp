#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/text.h"
#include "platform/descriptors.h"

namespace {

bool Exists(const std::string& path, struct stat& info) {
  return stat(path.c_str(), &info) == 0;
}

bool Exists(const std::string& path) {
  struct stat info;
  return Exists(path, info);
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

// Reads one piece into `buffer`; its size, 0 at the end, -1 on an error.
ssize_t ReadPiece(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t got = read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// A short read of a regular file that brings in at least what its size said was left is
// its end: no further read is made only to be told so.
bool ReadToEnd(size_t got, size_t asked, uint64_t& unread) {
  bool end = got < asked && got >= unread;
  unread -= std::min<uint64_t>(unread, got);
  return end;
}

// Splits a file into lines as it is read, holding one piece and one line at a time.
class LineSplitter {
 public:
  LineSplitter(int fd, uint64_t size) : fd_(fd), unread_(size) {}

  // The next line in `line`; false at the end of the file or on a read error.
  bool Next(std::string& line) {
    line.clear();
    for (;;) {
      if (at_ == size_ && !Refill()) return Cut(line);  // a last line without an ending
      const char* from = buffer_ + at_;
      const char* end = static_cast<const char*>(memchr(from, '\n', size_ - at_));
      size_t length = end ? static_cast<size_t>(end - from) : size_ - at_;
      Keep(line, from, length);
      at_ += length;
      if (!end) continue;
      ++at_;  // the LF
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Cut(line);
      return true;
    }
  }
  bool Failed() const { return failed_; }

 private:
  int fd_;
  uint64_t unread_;  // of the size the file had when opened
  bool ended_ = false;
  char buffer_[65536];
  size_t at_ = 0, size_ = 0;
  bool failed_ = false;

  bool Refill() {
    at_ = size_ = 0;
    if (ended_) return false;
    ssize_t got = ReadPiece(fd_, buffer_, sizeof buffer_);
    failed_ = got < 0;
    size_ = got > 0 ? static_cast<size_t>(got) : 0;
    ended_ = failed_ || ReadToEnd(size_, sizeof buffer_, unread_);
    return size_ > 0;
  }

  // True when the line holds anything.
  static bool Cut(std::string& line) {
    if (line.size() > kMaxLineBytes) line.resize(kMaxLineBytes);
    return !line.empty();
  }

  // One byte past the bound is kept so a CR before the LF can still be told apart.
  static void Keep(std::string& line, const char* from, size_t length) {
    size_t room = kMaxLineBytes + 1 - std::min(line.size(), kMaxLineBytes + 1);
    line.append(from, std::min(length, room));
  }
};

// Runs `line` over the lines of an open file; false on a read error.
bool SplitLines(int fd, uint64_t size, const std::function<bool(const std::string&)>& line) {
  auto splitter = std::make_unique<LineSplitter>(fd, size);
  std::string text;
  for (bool first = true; splitter->Next(text); first = false) {
    // Editors may start a text file with a UTF-8 byte-order mark; it is no part of a line.
    if (first) text = WithoutByteOrderMark(text);
    if (!line(text)) return true;
  }
  return !splitter->Failed();
}

// A name not there as written, looked for a component at a time ignoring case.
std::string ResolveMissing(const std::string& path, struct stat& info) {
  std::vector<std::string> parts = SplitComponents(path);
  std::string result;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string prefix = i == 0 ? "" : result + "/";
    std::string asWritten = prefix + part;
    bool missing = asWritten == path;  // the whole name was just looked at
    if (part.empty() || part == "." || part == ".." || (!missing && Exists(asWritten))) {
      result = prefix + part;
      continue;
    }
    std::string directory = i == 0 ? "." : (result.empty() ? "/" : result);
    std::string match = MatchInDirectory(directory, part);
    if (match.empty()) return "";
    result = prefix + match;
  }
  return Exists(result, info) ? result : "";
}

}  // namespace

// ResolvePath, with what the file found is in `info`: one stat for a name as written.
std::string ResolveWithInfo(const std::string& path, struct stat& info) {
  if (path.empty()) return "";
  if (Exists(path, info)) return path;
  return ResolveMissing(path, info);
}

std::string ResolvePath(const std::string& path) {
  struct stat info;
  return ResolveWithInfo(path, info);
}

bool FileExists(const std::string& path) {
  return !ResolvePath(path).empty();
}

namespace {

// A change within one tick of some file systems' clocks may leave a file's or a folder's
// times as they were: only what has been left alone for this long is taken at its word.
constexpr time_t kSettledSeconds = 2;

bool Settled(time_t now, time_t changed) {
  return now - changed >= kSettledSeconds;
}

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The working folder as a listing that found no match for `name` saw it.
struct FolderWithout {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
};

bool SameFolder(const FolderWithout& seen, const std::string& name, const struct stat& folder) {
  return seen.name == name && seen.device == folder.st_dev && seen.inode == folder.st_ino &&
         seen.changed == folder.st_mtim;
}

}  // namespace

bool SeldomFileExists(const std::string& name) {
  static FolderWithout seen;
  struct stat info, folder;
  if (Exists(name, info)) return true;
  if (stat(".", &folder) != 0) return FileExists(name);
  if (SameFolder(seen, name, folder)) return false;
  bool found = !name.empty() && !ResolveMissing(name, info).empty();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  bool settled = Settled(now.tv_sec, folder.st_mtim.tv_sec);
  seen = found || !settled ? FolderWithout{}
                           : FolderWithout{name, folder.st_dev, folder.st_ino, folder.st_mtim};
  return found;
}

bool IsPlainFile(const std::string& path) {
  return !PlainFilePath(path).empty();
}

std::string PlainFilePath(const std::string& path) {
  struct stat info {};
  std::string found = ResolveWithInfo(path, info);
  return !found.empty() && S_ISREG(info.st_mode) ? found : "";
}

std::optional<uint64_t> PlainFileSize(const std::string& path) {
  struct stat info {};
  std::string found = ResolveWithInfo(path, info);
  if (found.empty() || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

namespace {

// A regular file opened for reading; -1 (errno set) when it is missing, cannot be opened
// or is something else.
int OpenPlainFile(const std::string& path, uint64_t* size = nullptr) {
  // the name as written first
  int fd = path.empty() ? -1 : OpenRegularFile(path, O_RDONLY, 0, size);
  if (fd < 0 && (path.empty() || errno == ENOENT || errno == ENOTDIR)) {
    std::string found = ResolvePath(path);
    if (found.empty()) {
      errno = ENOENT;
      return -1;
    }
    fd = OpenRegularFile(found, O_RDONLY, 0, size);
  }
  return fd;
}

// False, with the cause of the failed read in `failure` when one is wanted. Each reader
// clears errno first, so a cause left from an earlier call is never taken for its own.
bool NoteFailure(ReadFailure* failure) {
  int cause = errno;
  if (failure) *failure = {FileErrorFromErrno(cause), std::strerror(cause != 0 ? cause : EIO)};
  errno = cause;
  return false;
}

}  // namespace

bool ForEachTextLine(const std::string& path, const std::function<bool(const std::string&)>& line,
                     ReadFailure* failure) {
  errno = 0;
  uint64_t size = 0;
  int fd = OpenPlainFile(path, &size);
  if (fd < 0) return NoteFailure(failure);
  bool ok = SplitLines(fd, size, line);
  int err = errno;
  close(fd);
  errno = err;
  return ok || NoteFailure(failure);
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path,
                                                      ReadFailure* failure) {
  std::vector<std::string> lines;
  bool ok = ForEachTextLine(
      path,
      [&lines](const std::string& line) {
        lines.push_back(line);
        return lines.size() < kMaxTextLines;
      },
      failure);
  if (!ok) return std::nullopt;
  return lines;
}

namespace {

// A file's identity and times as one look at its name sees them.
struct FileLook {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
};

bool operator==(const FileLook& a, const FileLook& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified == b.modified && a.changed == b.changed;
}

struct KeptFile {
  std::string path;
  FileLook look;
  KeptLines lines;
};

// Few files are read at every draw, and only small ones are kept.
constexpr size_t kKeptFiles = 8;
constexpr off_t kKeptFileBytes = 64 * 1024;

double (*keptClock)() = nullptr;  // nullptr: the real-time clock

time_t WallSeconds() {
  if (keptClock) return static_cast<time_t>(keptClock());
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::vector<KeptFile>& KeptFiles() {
  static std::vector<KeptFile> files;
  return files;
}

// Keeps `lines` as the file `look` saw, in the place of an older copy of the same name or
// of the one kept longest.
void Keep(const std::string& path, const FileLook& look, const KeptLines& lines) {
  std::vector<KeptFile>& files = KeptFiles();
  auto same = std::find_if(files.begin(), files.end(),
                           [&path](const KeptFile& file) { return file.path == path; });
  if (same != files.end()) files.erase(same);
  if (files.size() >= kKeptFiles) files.erase(files.begin());
  files.push_back({path, look, lines});
}

}  // namespace

void SetKeptLinesClock(double (*wallSeconds)()) {
  keptClock = wallSeconds;
}

KeptLines ReadKeptTextLines(const std::string& path, ReadFailure* failure) {
  struct stat info {};
  bool looked = !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  FileLook look{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  if (looked) {
    for (const KeptFile& file : KeptFiles()) {
      if (file.path == path && file.look == look) return file.lines;
    }
  }
  std::optional<std::vector<std::string>> read = ReadTextLines(path, failure);
  if (!read) return nullptr;
  auto lines = std::make_shared<const std::vector<std::string>>(std::move(*read));
  // Looked at before the read: a change after the look gives the name a new look.
  bool settled = Settled(WallSeconds(), info.st_ctim.tv_sec);
  if (looked && settled && info.st_size <= kKeptFileBytes) Keep(path, look, lines);
  return lines;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  FileReader file(path);
  if (!file.IsOpen()) return std::nullopt;
  std::string bytes = file.Read(kMaxWholeFileBytes + 1);
  if (file.Failed() || bytes.size() > kMaxWholeFileBytes) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadFileRange(const std::string& path, uint64_t offset, size_t maxBytes,
                                         ReadFailure* failure) {
  errno = 0;
  int fd = OpenPlainFile(path);
  if (fd < 0) {
    NoteFailure(failure);
    return std::nullopt;
  }
  std::string bytes(maxBytes, '\0');
  size_t got = 0;
  bool failed = false;
  while (got < maxBytes) {
    ssize_t n = pread(fd, bytes.data() + got, maxBytes - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  int err = errno;
  close(fd);
  errno = err;
  if (failed) {
    NoteFailure(failure);
    return std::nullopt;
  }
  bytes.resize(got);
  return bytes;
}

FileReader::FileReader(const std::string& path) : fd_(OpenPlainFile(path, &unread_)) {}

FileReader::~FileReader() {
  if (fd_ >= 0) close(fd_);
}

// Reads the next piece ahead; false at the end of the file or on an error.
bool FileReader::Fill() {
  constexpr size_t kAhead = 65536;
  at_ = 0;
  if (ended_) {
    buffer_.clear();
    return false;
  }
  buffer_.resize(kAhead);
  ssize_t got = ReadPiece(fd_, buffer_.data(), kAhead);
  failed_ = got < 0;
  buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
  ended_ = failed_ || ReadToEnd(buffer_.size(), kAhead, unread_);
  return !buffer_.empty();
}

std::string FileReader::Read(size_t size) {
  std::string bytes;
  if (fd_ < 0) return bytes;
  while (bytes.size() < size && !failed_) {
    if (at_ == buffer_.size() && !Fill()) break;
    size_t take = std::min(size - bytes.size(), buffer_.size() - at_);
    bytes.append(buffer_, at_, take);
    at_ += take;
  }
  if (failed_) bytes.clear();
  return bytes;
}
