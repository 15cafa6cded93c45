// File helpers over the host's file system. The door names files the DOS way (upper
// case, relative to the door directory); Linux names are case-sensitive, so a name that
// is not found as written is looked up component by component ignoring case.
//
// Every file read from outside (configuration, drop files, poll files, screens) is opened
// without blocking and must be a regular file: a FIFO with no writer, a device such as
// /dev/zero (or a symbolic link to one) or a folder is refused as a file that cannot be
// opened. Reading is bounded, so no file of any size fills memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The path under which `path` exists: as written, else by a case-insensitive match of
// each component. Empty when no file matches.
std::string ResolvePath(const std::string& path);
bool FileExists(const std::string& path);  // ResolvePath(path) is not empty
// FileExists for a name in the working folder that is seldom there and looked for often:
// one look at the name as written; the folder is listed for another case of it only when
// the folder changed since a listing found none.
bool SeldomFileExists(const std::string& name);
// A regular file is there (not a folder, a pipe or a device), as a search for files finds.
bool IsPlainFile(const std::string& path);
// The path of the regular file `path` names, found as ResolvePath finds it, with one
// lookup; empty when there is none.
std::string PlainFilePath(const std::string& path);
// The size of the regular file at `path`; nullopt when there is none.
std::optional<uint64_t> PlainFileSize(const std::string& path);

// Outcome of a write: 0 when it worked, else the door's file error number
// (61 disk full, 70 permission denied, 75 path/file access error, 76 path not found).
using FileError = int;

// Why a read failed, given by the readers below that take it: the door's file error
// number and the host's own words for the cause ("Permission denied"), which tallyset
// shows the sysop. A failure the host names no cause for (a file that is too large) is
// error 75 and reads "Input/output error".
struct ReadFailure {
  FileError error = 0;
  std::string reason;
};

// Bounds of a text read: at most this many lines are taken, each at most this long. A
// longer line keeps its first kMaxLineBytes bytes and the rest of it, up to its line
// end, is skipped; the next line starts after that end.
constexpr size_t kMaxTextLines = 256;
constexpr size_t kMaxLineBytes = 4096;

// A text file as lines: CR LF or a bare LF ends a line (neither is kept); a last line
// without an ending counts when it is not empty. A UTF-8 byte-order mark at the start of
// the file is dropped from the first line; other bytes pass through unchanged, NUL
// included. Lines past kMaxTextLines are not read. nullopt when the file cannot be opened
// or read, or is not a regular file (with why in `failure` when given).
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path,
                                                      ReadFailure* failure = nullptr);
// ReadTextLines for a small file read at every draw (a menu's screen, the tallies): the
// lines of the last read stand while one look at the name as written finds the same
// regular file unchanged (device, inode, size, modification and change times to the
// nanosecond). A file changed within the last two seconds, a tick of some file systems'
// clocks, is read again each time. nullptr where ReadTextLines gives nullopt.
using KeptLines = std::shared_ptr<const std::vector<std::string>>;
KeptLines ReadKeptTextLines(const std::string& path, ReadFailure* failure = nullptr);
// The wall clock (seconds) ReadKeptTextLines tells a settled file by; tests give their own.
void SetKeptLinesClock(double (*wallSeconds)());

// Every line of a list whose length is its data (the voter list): lines as ReadTextLines
// has them, cut at kMaxLineBytes, handed over one at a time with no bound on their count;
// `line` returns false to stop. False when the file cannot be opened or read (with why in
// `failure` when given).
bool ForEachTextLine(const std::string& path, const std::function<bool(const std::string&)>& line,
                     ReadFailure* failure = nullptr);

// Bytes a whole-file read takes at most.
constexpr size_t kMaxWholeFileBytes = kMaxTextLines * kMaxLineBytes;
// The whole file's bytes; nullopt when it cannot be opened or read, is not a regular
// file, or is larger than kMaxWholeFileBytes (a partial copy would pass for the file).
std::optional<std::string> ReadFileBytes(const std::string& path);

// At most `maxBytes` bytes of a regular file from byte `offset` on (fewer at its end);
// nullopt when it cannot be opened or read (with why in `failure` when given). For a list
// that grows without bound, whose end is all a change needs.
std::optional<std::string> ReadFileRange(const std::string& path, uint64_t offset, size_t maxBytes,
                                         ReadFailure* failure = nullptr);

// A regular file read in pieces from its start, never whole: for picture files of any size.
class FileReader {
 public:
  explicit FileReader(const std::string& path);  // found as ResolvePath finds it
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The next `size` bytes, fewer only at the end of the file; "" at the end or after a
  // read error (Failed() tells which). Small reads are served from one larger read.
  std::string Read(size_t size);
  bool Failed() const { return failed_; }

 private:
  uint64_t unread_ = 0;  // of the size the file had when opened
  bool ended_ = false;
  int fd_ = -1;
  bool failed_ = false;
  std::string buffer_;  // read ahead, not yet handed out
  size_t at_ = 0;
  bool Fill();
};

// file_writes.cpp: writing files.
// Replaces `path` whole: writes a temporary file beside it (ReplacementTemporaryPrefix
// plus the process id), flushes it to disk and renames it over the old one, so a crash or
// a full disk leaves the old or the new file. The new file keeps the old one's mode and,
// where the process may give it, its owner and group. A symbolic link keeps pointing at
// the new content. Where the file may be written but its folder not (no temporary can be
// made), the file is rewritten in place and flushed instead: a full disk then still
// leaves the old file, but a crash in the middle of the rewrite can leave it torn.
// Temporaries of dead processes beside the file (a writer killed at its rename) go after
// each replacement.
FileError ReplaceFile(const std::string& path, const std::string& bytes);
// The name of a replacement's temporary file without the process id: ".<name>.tmp-" in
// the folder of `path`. Only files so named are the door's own leftovers.
std::string ReplacementTemporaryPrefix(const std::string& path);
// Removes the temporaries ReplaceFile left beside `path` (ReplacementTemporaryPrefix plus
// a process id) whose process is gone; the file's name is matched ignoring case, as
// ResolvePath finds it. A live process's temporary, this process's own and any other name
// stay. Files that cannot be listed or removed are left.
void RemoveDeadReplacementTemporaries(const std::string& path);
// The same for several files of one folder (`folder` "" or ending in '/'), in one listing.
void RemoveDeadReplacementTemporaries(const std::string& folder,
                                      const std::vector<std::string>& names);
// Overwrites `bytes.size()` bytes at `offset` of an existing file, in place and flushed to
// disk: for a record of a file other programs share, which must never be rewritten whole
// nor truncated. A missing file is not created.
FileError WriteFileRange(const std::string& path, size_t offset, const std::string& bytes);
// Appends `bytes` with one write (whole lines stay whole when several nodes append);
// creates the file when missing.
FileError AppendToFile(const std::string& path, const std::string& bytes);
// Cuts the file back to its first `size` bytes (undoes an append; needs no disk space).
FileError TruncateFile(const std::string& path, size_t size);

// Flushes the file's written bytes to disk (an append is durable before what promises it).
FileError SyncFile(const std::string& path);
// Removes the file; one already gone is no error.
FileError RemoveFile(const std::string& path);

// The error number for the errno of a failed file operation.
int FileErrorFromErrno(int err);
