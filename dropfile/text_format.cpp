// Helpers every text drop-file format shares: numeric values, text slices, reading and
// writing whole files, and the line-field table that maps lines onto the session.
#include <charconv>
#include <cmath>
#include <limits>

#include "dropfile/dropfile.h"
#include "kernel/kernel.h"
#include "platform/files.h"

namespace {

std::string KeptText(int line) {
  auto kept = session.keptLines.find(line);
  return kept == session.keptLines.end() ? "" : kept->second;
}

// The drop file's path in its own letter case (tests and tools may set only the other).
std::string DropFileWrittenPath() {
  return session.dropFilePathAsWritten.empty() ? session.dropFilePath
                                               : session.dropFilePathAsWritten;
}

}  // namespace

std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim) {
  std::optional<std::vector<std::string>> read = ReadTextLines(path);
  // RequireFile has seen the file; one that still cannot be opened is an access error.
  if (!read) throw Fault{kPathFileAccessError};
  if (!read->empty()) read->front() = WithoutByteOrderMark(read->front());
  std::vector<std::string> lines(static_cast<size_t>(maxLines));
  for (size_t i = 0; i < lines.size() && i < read->size(); ++i) {
    lines[i] = trim ? Trim((*read)[i]) : (*read)[i];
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

void AtDropFileLocation(int16_t locationCode, void (*body)()) {
  try {
    body();
  } catch (Fault& fault) {
    if (fault.location == 0) fault.location = locationCode;
    throw;
  }
}

LineField TextLine(int line, std::string DoorSession::*field) {
  return LineField{.line = line, .kind = LineKind::kText, .text = field};
}
LineField Number16Line(int line, int16_t DoorSession::*field) {
  return LineField{.line = line, .kind = LineKind::kNumber16, .number16 = field};
}
LineField Number32Line(int line, int32_t DoorSession::*field) {
  return LineField{.line = line, .kind = LineKind::kNumber32, .number32 = field};
}
LineField FlagLine(int line, int16_t DoorSession::*field) {
  return LineField{.line = line, .kind = LineKind::kYesNoFlag, .number16 = field};
}
LineField KeptLine(int line) {
  return LineField{.line = line, .kind = LineKind::kKept};
}
LineField CustomLine(int line, void (*read)(const std::string&), std::string (*write)()) {
  return LineField{.line = line, .kind = LineKind::kCustom, .read = read, .write = write};
}

void ReadLineFields(const std::vector<LineField>& fields, const std::vector<std::string>& lines) {
  for (const LineField& field : fields) {
    size_t index = static_cast<size_t>(field.line - 1);
    const std::string text = index < lines.size() ? lines[index] : "";
    switch (field.kind) {
      case LineKind::kText:
        session.*field.text = text;
        break;
      case LineKind::kNumber16:
        session.*field.number16 = NumberField16(text);
        break;
      case LineKind::kNumber32:
        session.*field.number32 = NumberField32(text);
        break;
      case LineKind::kYesNoFlag:
        session.*field.number16 = text == "Y" ? -1 : 0;
        break;
      case LineKind::kKept:
        session.keptLines[field.line] = text;
        break;
      case LineKind::kCustom:
        field.read(text);
        break;
    }
  }
}

std::vector<std::string> WriteLineFields(const std::vector<LineField>& fields) {
  std::vector<std::string> lines;
  lines.reserve(fields.size());
  for (const LineField& field : fields) {
    switch (field.kind) {
      case LineKind::kText:
        lines.push_back(session.*field.text);
        break;
      case LineKind::kNumber16:
        lines.push_back(NumberText(session.*field.number16));
        break;
      case LineKind::kNumber32:
        lines.push_back(NumberText(session.*field.number32));
        break;
      case LineKind::kYesNoFlag:
        lines.push_back(YesNo(session.*field.number16 == -1));
        break;
      case LineKind::kKept:
        lines.push_back(KeptText(field.line));
        break;
      case LineKind::kCustom:
        lines.push_back(field.write());
        break;
    }
  }
  return lines;
}
