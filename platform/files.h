// File helpers over the host's file system. The door names files the DOS way (upper
// case, relative to the door directory); Linux names are case-sensitive, so a name that
// is not found as written is looked up component by component ignoring case.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The path under which `path` exists: as written, else by a case-insensitive match of
// each component. Empty when no file matches.
std::string ResolvePath(const std::string& path);
bool FileExists(const std::string& path);  // ResolvePath(path) is not empty
// A regular file is there (not a folder, a pipe or a device), as a search for files finds.
bool IsPlainFile(const std::string& path);

// A text file as lines: CR LF or a bare LF ends a line (neither is kept); a last line
// without an ending counts when it is not empty. Bytes pass through unchanged, NUL
// included. nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);
// The whole file's bytes, nullopt when it cannot be opened.
std::optional<std::string> ReadFileBytes(const std::string& path);

// Up to `count` bytes of a regular file from byte `offset` on (fewer at its end). nullopt
// when the file cannot be opened or is no regular file: a pipe or a device never blocks.
std::optional<std::string> ReadFileRange(const std::string& path, size_t offset, size_t count);

// Outcome of a write: 0 when it worked, else the door's file error number
// (61 disk full, 70 permission denied, 75 path/file access error, 76 path not found).
using FileError = int;

// Replaces `path` whole: writes a temporary file beside it, flushes it to disk and
// renames it over the old one, so a crash or a full disk leaves the old or the new file.
FileError ReplaceFile(const std::string& path, const std::string& bytes);
// Overwrites `bytes.size()` bytes at `offset` of an existing file, in place and flushed to
// disk: for a record of a file other programs share, which must never be rewritten whole
// nor truncated. A missing file is not created.
FileError WriteFileRange(const std::string& path, size_t offset, const std::string& bytes);
// Appends `bytes` with one write (whole lines stay whole when several nodes append);
// creates the file when missing.
FileError AppendToFile(const std::string& path, const std::string& bytes);
// Cuts the file back to its first `size` bytes (undoes an append; needs no disk space).
FileError TruncateFile(const std::string& path, size_t size);

// The error number for the errno of a failed file operation.
int FileErrorFromErrno(int err);
