// The line-field engine of the text drop files: a format's line table maps each line onto
// the session both ways, and the lines after the format's own are carried through as read.
#include <algorithm>

#include "base/fault.h"
#include "dropfile/drop_file_engine.h"
#include "platform/platform.h"
#include "session/session.h"

// Moves values between the lines of a text file and the global session, driven by a table of
// LineField entries. ReadTextFormat goes through ReadLineFields to ReadField, which stores by kind
// and then runs the entry's hook; WriteTextFormat goes through WriteLineFields to WrittenText.
// Kept lines live in the session under their line number, so a write returns what the last read
// stored. The builder functions make the table entries, and the last few functions set port and
// logon values in the same session.
const FlagEncoding kYesNo{.on = "Y", .off = "N", .anyCase = false};
const FlagEncoding kTrueFalse{.on = "TRUE", .off = "FALSE", .anyCase = true};

namespace {

using S = DoorSession;

// A line that was never read gives empty text; find, unlike operator[], adds no entry to the map.
std::string KeptText(int line) {
  auto kept = session.keptLines.find(line);
  return kept == session.keptLines.end() ? "" : kept->second;
}

int32_t KeptNumber(int line) {
  auto kept = session.keptNumbers.find(line);
  return kept == session.keptNumbers.end() ? 0 : kept->second;
}

// Any text that is not the on word counts as off: "y" is off under kYesNo, "true" is on under
// kTrueFalse. With anyCase only the text is upper-cased, so the on word must be in capitals.
bool FlagIsOn(const FlagEncoding& encoding, const std::string& text) {
  return (encoding.anyCase ? UpperCase(text) : text) == encoding.on;
}

int16_t Number16Of(const LineField& field, const std::string& text) {
  return field.saturates ? SaturatedInt16(NumericValue(text)) : NumberField16(text);
}

void ReadField(const LineField& field, const std::string& text) {
  switch (field.kind) {
    case LineKind::kText:
      session.*field.text = text;
      break;
    case LineKind::kNumber16:
      session.*field.number16 = Number16Of(field, text);
      break;
    case LineKind::kNumber32:
      session.*field.number32 = NumberField32(text);
      break;
    case LineKind::kFlag:
      session.*field.onOff = FlagIsOn(*field.flag, text);
      break;
    case LineKind::kKept:
      session.keptLines[field.line] = text;
      break;
    case LineKind::kKeptNumber16:
      session.keptNumbers[field.line] = Number16Of(field, text);
      break;
    case LineKind::kKeptNumber32:
      session.keptNumbers[field.line] = NumberField32(text);
      break;
    case LineKind::kCustom:
      break;
  }
  // Custom lines do all their reading here; other lines may set further fields.
  if (field.read) field.read(text);
}

// The blank takes the place of a minus sign, so zero gets one as well: 5 is written as " 5".
std::string NumberWritten(const LineField& field, int64_t value) {
  return (field.leadingBlank && value >= 0 ? " " : "") + NumberText(value);
}

std::string WrittenText(const LineField& field) {
  switch (field.kind) {
    case LineKind::kText: {
      const std::string& text = session.*(field.writtenText ? field.writtenText : field.text);
      return field.writtenTrimmed ? Trim(text) : text;
    }
    case LineKind::kNumber16:
      return NumberWritten(field, session.*(field.written16 ? field.written16 : field.number16));
    case LineKind::kNumber32:
      return NumberWritten(field, session.*field.number32);
    case LineKind::kFlag:
      return session.*field.onOff ? field.flag->on : field.flag->off;
    case LineKind::kKept:
      return KeptText(field.line);
    case LineKind::kKeptNumber16:
    case LineKind::kKeptNumber32:
      return NumberWritten(field, KeptNumber(field.line));
    case LineKind::kCustom:
      // Without a writer the line goes out empty but still holds its place, so later lines keep
      // their numbers.
      return field.write ? field.write() : "";
  }
  return "";
}

// Lines written only when not empty: the file ends before the first of them that
// is empty.
void CutAtFirstEmptyOptionalLine(const std::vector<LineField>& fields,
                                 std::vector<std::string>& lines) {
  size_t end = lines.size();
  for (const LineField& field : fields) {
    size_t index = static_cast<size_t>(field.line - 1);
    if (field.endsFileWhenEmpty && index < end && lines[index].empty()) end = index;
  }
  lines.resize(end);
}

}  // namespace

// Like the other modifiers, returns a changed copy, so calls can be chained inside a table
// initializer.
LineField LineField::Trimmed() const {
  LineField copy = *this;
  copy.trimmed = true;
  return copy;
}
// Only the 16-bit kinds look at this, through Number16Of.
LineField LineField::Saturating() const {
  LineField copy = *this;
  copy.saturates = true;
  return copy;
}
LineField LineField::LeadingBlank() const {
  LineField copy = *this;
  copy.leadingBlank = true;
  return copy;
}
LineField LineField::WrittenTrimmed() const {
  LineField copy = *this;
  copy.writtenTrimmed = true;
  return copy;
}
LineField LineField::OnlyWhenNotEmpty() const {
  LineField copy = *this;
  copy.endsFileWhenEmpty = true;
  return copy;
}
// Changes the source of the write only; ReadField still stores into the member given to TextLine.
LineField LineField::WrittenFrom(std::string DoorSession::*field) const {
  LineField copy = *this;
  copy.writtenText = field;
  return copy;
}
LineField LineField::WrittenFrom(int16_t DoorSession::*field) const {
  LineField copy = *this;
  copy.written16 = field;
  return copy;
}

// The reader runs after the line's own value is stored and may use it, as ReadLogonSeconds does
// with keptNumbers[15]. An entry has one reader, so this replaces one already set.
LineField LineField::AlsoRead(void (*reader)(const std::string& line)) const {
  LineField copy = *this;
  copy.read = reader;
  return copy;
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
// The entry holds the address of the encoding, which must therefore outlive the table.
LineField FlagLine(int line, bool DoorSession::*field, const FlagEncoding& encoding) {
  return LineField{.line = line, .kind = LineKind::kFlag, .onOff = field, .flag = &encoding};
}
LineField KeptLine(int line) {
  return LineField{.line = line, .kind = LineKind::kKept};
}
LineField KeptNumber16Line(int line) {
  return LineField{.line = line, .kind = LineKind::kKeptNumber16};
}
LineField KeptNumber32Line(int line) {
  return LineField{.line = line, .kind = LineKind::kKeptNumber32};
}
// Either function may be null: the line is then ignored on reading or written empty.
LineField CustomLine(int line, void (*read)(const std::string&), std::string (*write)()) {
  return LineField{.line = line, .kind = LineKind::kCustom, .read = read, .write = write};
}
// A change to userName does not reach the file through this line, because the write takes
// userNameAsRead.
LineField CallerNameLine(int line) {
  return TextLine(line, &S::userName).WrittenFrom(&S::userNameAsRead);
}
LineField MinutesLeftLine(int line) {
  return Number16Line(line, &S::minutesLeft).WrittenFrom(&S::minutesRemaining).Saturating();
}

void ReadLineFields(const std::vector<LineField>& fields, const std::vector<std::string>& lines) {
  for (const LineField& field : fields) {
    size_t index = static_cast<size_t>(field.line - 1);
    std::string text = index < lines.size() ? lines[index] : "";
    ReadField(field, field.trimmed ? Trim(text) : text);
  }
}

// The result has lineCount lines whatever the table holds; lines without an entry stay empty.
std::vector<std::string> WriteLineFields(const std::vector<LineField>& fields, int lineCount) {
  std::vector<std::string> lines(static_cast<size_t>(lineCount));
  for (const LineField& field : fields) {
    size_t index = static_cast<size_t>(field.line - 1);
    if (index < lines.size()) lines[index] = WrittenText(field);
  }
  return lines;
}

void ReadTextFormat(const DropFileFormat& format) {
  const TextLayout& layout = *format.text;
  AtDropFileLocation(format.locationCode, [&] {
    session.dropFileType = format.type;
    // Kept values of an earlier read must not turn up in the next write.
    session.keptLines.clear();
    session.keptNumbers.clear();
    if (layout.beforeOpen) layout.beforeOpen();
    std::string path = DropFileOpenPath();
    std::vector<std::string> lines;
    try {
      lines = ReadDropLines(path, layout.lineCount, layout.trimEveryLine, &session.extraLines);
    } catch (Fault&) {
      // If this check passes, the bare throw below sends the first fault on unchanged.
      RequireFile(path, format.locationCode);  // a missing file stops the door as one
      throw;
    }
    ReadLineFields(layout.fields(), lines);
    if (layout.afterFields) layout.afterFields();
  });
}

// A file with extra lines gets every own line first, so the extra lines stay at their
// line numbers; without them the format's own end rules hold.
void WriteTextFormat(const DropFileFormat& format) {
  const TextLayout& layout = *format.text;
  AtDropFileLocation(format.locationCode, [&] {
    std::vector<std::string> lines = WriteLineFields(layout.fields(), layout.lineCount);
    if (session.extraLines.empty()) CutAtFirstEmptyOptionalLine(layout.fields(), lines);
    lines.insert(lines.end(), session.extraLines.begin(), session.extraLines.end());
    WriteDropLines(DropFileOpenPath(), lines);
  });
}

// Ports 1 to 15 stay as they are; 0, negative numbers and 16 upward become port 0 with speed
// LOCAL.
void LocalWhenPortUnusable() {
  if (session.comPort >= 1 && session.comPort <= 15) return;
  session.comPort = 0;
  session.connectSpeed = "LOCAL";
}

std::string CurrentClockMinutes() {
  return ClockText(Os().Now()).substr(0, 5);
}

// Overwrites all four values, so a format that reads one of them from its file must call this
// before the fields are read.
void SupplyLogonDefaults() {
  session.logonTime = CurrentClockMinutes();
  session.logonMinute = MinuteOfDay(session.logonTime);
  session.timesOn = 1;
  session.lastDateOn = "01-01-80";
}

void ReadLogonTimeOfLine(const std::string& line) {
  // Cuts first and trims after, so a shorter time such as "9:05 " loses its blank before
  // MinuteOfDay gets it.
  session.logonTime = Trim(LeftText(line, 5));
  session.logonMinute = MinuteOfDay(session.logonTime);
}

void ReadPortOfText(const std::string& line) {
  session.comPort = PortFromText(line);
}
