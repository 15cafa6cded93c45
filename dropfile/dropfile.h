// Choosing the drop-file format by name, the rules all formats share, and the dispatch
// to each format family's reader and writer.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/platform.h"
#include "session/session.h"

// How a format's name is recognised at the end of the drop file's path.
enum class NameRule {
  kEndsWith,  // the path ends in the name
  kInLast12,  // the last 12 characters contain it (DORINFOx.DEF carries its node there)
};

struct LineField;

// How a text format lays its lines out: the line table and the steps around it.
struct TextLayout {
  int lineCount;       // the format's own lines; lines after them are kept as read
  bool trimEveryLine;  // false: only fields marked Trimmed() are trimmed (TRIBBS.SYS)
  const std::vector<LineField>& (*fields)();
  void (*beforeOpen)() = nullptr;   // fields set before the file is read
  void (*afterFields)() = nullptr;  // rules that need every line assigned first
};

// One row of the selection table. The binary families add a record layout of their own
// beside `text` and read and write through their own hooks.
struct DropFileFormat {
  DropFileType type;
  const char* name;  // e.g. "DOOR.SYS"
  NameRule nameRule;
  int16_t locationCode;    // handed to RequireFile and given to faults inside the family
  const TextLayout* text;  // nullptr: not a line format
  void (*read)(const DropFileFormat&);   // nullptr: not read (the configuration error)
  void (*write)(const DropFileFormat&);  // nullptr: never written back
  // The family hands the sysop's next-step mark back to the BBS, so Alt-N and Alt-X
  // change it and the status rows show it.
  bool carriesNextFlag = false;
  // The security levels the family can write back; the sysop's level keys stop there.
  int32_t lowestSecurityLevel = std::numeric_limits<int32_t>::min();
  int32_t highestSecurityLevel = std::numeric_limits<int32_t>::max();
};
const std::vector<DropFileFormat>& DropFileFormats();
// The format whose name ends `upperPath`, first match in table order; nullptr if none.
const DropFileFormat* FindDropFileFormat(const std::string& upperPath);
// The row of a format number; nullptr for 0 or an unknown number.
const DropFileFormat* DropFileFormatOfType(int type);
// The row of the format that was read; nullptr when none was.
const DropFileFormat* ActiveDropFileFormat();
// Alt-N, Alt-X and the status rows' next-step mark apply to the format that was read.
bool DropFileCarriesNextFlag();

// Why a read cannot give the door a session: raised by the readers, shown by the kernel,
// which ends the program. Only reading raises it; writing back raises Faults.
struct DropFileStop {
  enum class Kind {
    kConfigurationError,  // no format of the door's names, or a link the door cannot use
    kMissingFile,         // the drop file is not there: `locationCode` is the format's
    kUnreadableFile,      // `fileName` is missing, too short or cannot be read
    kCallerGone,          // the BBS says the caller has left: end without a word
  };
  Kind kind;
  int16_t locationCode = 0;
  std::string fileName{};
};

// What the start-up hands the readers besides the drop file: the configuration file's
// lines after line 4. The GTUSER.BBS reader takes its port and node from them, in order.
struct DropFileInput {
  std::vector<std::string> configExtraLines;
  size_t configNextLine = 0;  // next of configExtraLines to take
  // The file a reader or writer step is on when it is not the drop file itself (a side
  // file of the PCBoard formats), as the sysop's diagnostic names it; "" otherwise.
  std::string fileInUse;
};
extern DropFileInput dropFileInput;

void ReadDropFile();   // a DropFileStop or a Fault when the session cannot be read
void WriteDropFile();  // a failed write is a Fault (disk full, path not found, ...)

// The caller link a drop file names itself (DOOR32.SYS's comm type and handle), for a run
// whose command line names none; nullopt for the formats that name no link. A handle the
// door cannot use is a configuration error (DropFileStop).
std::optional<LinkChoice> LinkNamedByDropFile();

// Returns when the file exists; otherwise a DropFileStop for the missing file at
// `locationCode`.
void RequireFile(const std::string& path, int locationCode);
int16_t PortFromText(const std::string& text);
int16_t MinuteOfDay(const std::string& text);

// --- shared helpers of the text formats ---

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

// The path under which the door opens the drop file (its own letter case, else a
// case-insensitive match), and the same for a sibling file in the drop file's folder.
std::string DropFileOpenPath();
std::string SiblingOpenPath(const std::string& fileName);

// Runs a reader or writer so that a fault raised inside it without a place of its own
// (an overflowing number, a failed write) is reported with the format's location code.
void AtDropFileLocation(int16_t locationCode, const std::function<void()>& body);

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

// --- the layouts and hooks of the families ---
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
