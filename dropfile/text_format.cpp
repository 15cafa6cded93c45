// Helpers every text drop-file format shares: reading and writing whole files, numbers,
// the paths the drop file is opened under, and the location code of faults.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/fault.h"
#include "dropfile/drop_file_engine.h"
#include "platform/files.h"

namespace {

// The drop file's path in its own letter case (tests and tools may set only the other).
std::string DropFileWrittenPath() {
  return session.dropFilePathAsWritten.empty() ? session.dropFilePath
                                               : session.dropFilePathAsWritten;
}

// The first line without the byte-order marks at its start, however many, and (where
// lines are trimmed) the blanks beside them: a mark left in the line would be written
// back at the file's start and then read as no mark, so the caller's data would change.
std::string FirstLine(std::string line, bool trim) {
  for (;;) {
    if (trim) line = Trim(line);
    std::string without = WithoutByteOrderMark(line);
    if (without.size() == line.size()) return line;
    line = std::move(without);
  }
}

}  // namespace

std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim,
                                       std::vector<std::string>* beyond) {
  std::optional<std::vector<std::string>> read = ReadTextLines(path);
  // RequireFile has seen the file; one that still cannot be opened is an access error.
  if (!read) throw Fault{kPathFileAccessError};
  std::vector<std::string> lines(static_cast<size_t>(maxLines));
  for (size_t i = 0; i < lines.size() && i < read->size(); ++i) {
    if (i == 0) {
      lines[i] = FirstLine((*read)[i], trim);
    } else {
      lines[i] = trim ? Trim((*read)[i]) : (*read)[i];
    }
  }
  if (beyond) {
    size_t end = std::min(read->size(), kDropFileLineBound);
    beyond->assign(read->begin() + std::min(lines.size(), end), read->begin() + end);
  }
  return lines;
}

void WriteDropLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  FileError error = ReplaceFile(path, bytes);
  if (error != 0) throw Fault{static_cast<int16_t>(error)};
}

std::string YesNo(bool on) {
  return on ? "Y" : "N";
}
std::string NumberText(int64_t value) {
  return std::to_string(value);
}

int16_t SaturatedInt16(double value) {
  constexpr double kLow = std::numeric_limits<int16_t>::min();
  constexpr double kHigh = std::numeric_limits<int16_t>::max();
  return ToInt16(std::clamp(value, kLow, kHigh));
}

std::string DropFileOpenPath() {
  std::string written = DropFileWrittenPath();
  std::string found = ResolvePath(written);
  return found.empty() ? written : found;
}

// A file of the drop file's folder: the folder as the configuration names it, then
// the same case-insensitive lookup as for the drop file itself.
std::string SiblingOpenPath(const std::string& fileName) {
  std::string written = DropFileWrittenPath();
  size_t slash = written.rfind('/');
  std::string path = (slash == std::string::npos ? "" : written.substr(0, slash + 1)) + fileName;
  std::string found = ResolvePath(path);
  return found.empty() ? path : found;
}

void AtDropFileLocation(int16_t locationCode, const std::function<void()>& body) {
  try {
    body();
  } catch (Fault& fault) {
    if (fault.location == 0) fault.location = locationCode;
    throw;
  }
}
