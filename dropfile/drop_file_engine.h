// The engine the drop-file formats share, in sections named after their sources: the
// selection table's helpers, the text formats' file helpers, the line-field engine, and
// each family's layout. Only dropfile/ and its tests include it; the door's other layers
// use dropfile/dropfile.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "dropfile/dropfile.h"
#include "session/session.h"

struct LineField;

// How a text format lays its lines out: the line table and the steps around it.
struct TextLayout {
  int lineCount;       // the format's own lines; lines after them are kept as read
  bool trimEveryLine;  // false: only fields marked Trimmed() are trimmed (TRIBBS.SYS)
  const std::vector<LineField>& (*fields)();
  void (*beforeOpen)() = nullptr;   // fields set before the file is read
  void (*afterFields)() = nullptr;  // rules that need every line assigned first
};

// --- drop_file_table.cpp ---

// Returns when the file exists; otherwise a DropFileStop for the missing file at
// `locationCode`.
void RequireFile(const std::string& path, int locationCode);
int16_t PortFromText(const std::string& text);
int16_t MinuteOfDay(const std::string& text);

// --- text_format.cpp: the shared helpers of the text formats ---

// At most this many lines of a drop file are taken; the rest of the file is not kept.
constexpr size_t kDropFileLineBound = 256;

// The first `maxLines` lines of a text drop file, each trimmed unless `trim` is false;
// lines the file lacks are empty. With `beyond`, the lines after `maxLines` (up to the
// reading bound) go there untrimmed. The file must exist (RequireFile first).
std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim = true,
                                       std::vector<std::string>* beyond = nullptr);
// Writes lines, each followed by CR LF, replacing the file whole; a failure is a Fault.
void WriteDropLines(const std::string& path, const std::vector<std::string>& lines);
// "Y"/"N" helpers and decimal text of a number without blanks.
std::string YesNo(bool on);
std::string NumberText(int64_t value);
// A value beyond a 16-bit field counts as the field's end nearest to it (no Overflow).
int16_t SaturatedInt16(double value);

// A file in the drop file's folder: the folder as the configuration names it, then the same
// case-insensitive lookup as for the drop file itself.
std::string SiblingOpenPath(const std::string& fileName);

// Runs a reader or writer so that a fault raised inside it without a place of its own
// (an overflowing number, a failed write) is reported with the format's location code.
void AtDropFileLocation(int16_t locationCode, const std::function<void()>& body);

// --- line_fields.cpp: the line-field engine and the rules several formats share ---

// How a yes/no line is written: the text that means on, what off is written as, and
// whether the case of the text counts. Any other text reads as off.
struct FlagEncoding {
  const char* on;
  const char* off;
  bool anyCase;
};
extern const FlagEncoding kYesNo;      // "Y" (that case only), written Y/N
extern const FlagEncoding kTrueFalse;  // "TRUE" (any case), written TRUE/FALSE

// One line of a text format as data: which session field it carries and how. Lines that
// convert on the way in or out name their own read and write functions.
enum class LineKind {
  kText,
  kNumber16,
  kNumber32,
  kFlag,
  kKept,          // keptLines, verbatim
  kKeptNumber16,  // keptNumbers, read as a 16-bit number
  kKeptNumber32,
  kCustom,
};
struct LineField {
  int line;
  LineKind kind;
  std::string DoorSession::*text = nullptr;
  int16_t DoorSession::*number16 = nullptr;
  int32_t DoorSession::*number32 = nullptr;
  bool DoorSession::*onOff = nullptr;
  const FlagEncoding* flag = nullptr;
  // Written from another field than the one read (the name as read, the minutes left).
  std::string DoorSession::*writtenText = nullptr;
  int16_t DoorSession::*written16 = nullptr;
  void (*read)(const std::string& line) = nullptr;
  std::string (*write)() = nullptr;
  bool trimmed = false;            // trimmed before use where the format trims no line
  bool saturates = false;          // beyond the field: its largest value, not Overflow
  bool leadingBlank = false;       // a number not negative is written after a blank
  bool writtenTrimmed = false;     // a text field goes back without outer blanks
  bool endsFileWhenEmpty = false;  // written only when not empty: the file ends before it

  LineField Trimmed() const;
  LineField Saturating() const;
  LineField LeadingBlank() const;
  LineField WrittenTrimmed() const;
  LineField OnlyWhenNotEmpty() const;
  LineField WrittenFrom(std::string DoorSession::*field) const;
  LineField WrittenFrom(int16_t DoorSession::*field) const;
  // A line that also sets other fields: `read` runs on its text once the field has it.
  LineField AlsoRead(void (*read)(const std::string& line)) const;
};
LineField TextLine(int line, std::string DoorSession::*field);
LineField Number16Line(int line, int16_t DoorSession::*field);
LineField Number32Line(int line, int32_t DoorSession::*field);
LineField FlagLine(int line, bool DoorSession::*field, const FlagEncoding& encoding);
LineField KeptLine(int line);
LineField KeptNumber16Line(int line);
LineField KeptNumber32Line(int line);
LineField CustomLine(int line, void (*read)(const std::string&), std::string (*write)());
// The caller's name: read into userName, written back as the drop file gave it.
LineField CallerNameLine(int line);
// The minutes the caller had: read into minutesLeft, written back as the minutes
// remaining; a value beyond the field counts as its largest.
LineField MinutesLeftLine(int line);
// Assigns each field from its line (line numbers 1-based into `lines`; missing: empty).
void ReadLineFields(const std::vector<LineField>& fields, const std::vector<std::string>& lines);
// `lineCount` lines, each field's text at its own line number; lines no field names are
// empty.
std::vector<std::string> WriteLineFields(const std::vector<LineField>& fields, int lineCount);

// The engine of the text formats: RequireFile, the lines read and assigned by the layout,
// the extra lines kept; and the layout's lines written back with the extra lines after them.
void ReadTextFormat(const DropFileFormat& format);
void WriteTextFormat(const DropFileFormat& format);

// Small rules several formats share.
// A port outside 1..15 leaves no serial caller: comPort 0 and a local run.
void LocalWhenPortUnusable();
// Formats that carry no logon time, call count or last-call date: now, 1 and 01-01-80.
void SupplyLogonDefaults();
// logonTime from the first five characters of a line, and its minute of the day.
void ReadLogonTimeOfLine(const std::string& line);
// comPort from a port text such as COM2: (PortFromText).
void ReadPortOfText(const std::string& line);
std::string CurrentClockMinutes();  // hh:mm

// --- the layouts and hooks of the families, one source each ---
extern const TextLayout kDoorSysLayout;
extern const TextLayout kCallinfoBbsLayout;
extern const TextLayout kChainTxtLayout;
extern const TextLayout kDorinfoDefLayout;
extern const TextLayout kSfdoorsDatLayout;
extern const TextLayout kUserinfoDatLayout;
extern const TextLayout kGtuserBbsLayout;
extern const TextLayout kTribbsSysLayout;
extern const TextLayout kDoor32SysLayout;
// USERINFO.DAT reads the DOOR.SYS beside it first, then itself over it.
void ReadUserinfoDat(const DropFileFormat& format);
