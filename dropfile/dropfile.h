// Choosing the drop-file format by name, the rules all formats share, and the dispatch
// to each format family's reader and writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "dropfile/session.h"

enum DropFileType : int16_t {
  kNoDropFile = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfoBbs = 4,
  kChainTxt = 5,
  kDorinfoDef = 6,
  kSfdoorsDat = 7,
  kUserinfoDat = 8,
  kGtuserBbs = 9,
  kTribbsSys = 10,
};

// One row of the selection table: how the name is recognised, the location code the
// reader hands to RequireFile, and the family's reader and writer (null: not written).
struct DropFileFormat {
  DropFileType type;
  const char* name;  // e.g. "DOOR.SYS"
  bool containment;  // the last 12 characters contain `name` (DORINFOx.DEF)
  int locationCode;  // 0: none
  void (*read)();
  void (*write)();
};
const std::vector<DropFileFormat>& DropFileFormats();
// The format whose name ends `upperPath`, first match in table order; nullptr if none.
const DropFileFormat* FindDropFileFormat(const std::string& upperPath);

void ReadDropFile();   // may end the program
void WriteDropFile();  // a failed write is a Fault (disk full, path not found, ...)

// Returns when the file exists; otherwise "Error reading System File!!", a pause and
// error 53 with `locationCode` through the error reporter (does not return).
void RequireFile(const std::string& path, int locationCode);
int16_t PortFromText(const std::string& text);
int16_t MinuteOfDay(const std::string& text);

// --- shared helpers of the text formats ---

// The first `maxLines` lines of a text drop file, each trimmed unless `trim` is false;
// lines the file lacks are empty. The file must exist (RequireFile first).
std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim = true);
// Writes lines, each followed by CR LF, replacing the file whole; a failure is a Fault.
void WriteDropLines(const std::string& path, const std::vector<std::string>& lines);
// "Y"/"N" helpers and decimal text of a number without blanks.
std::string YesNo(bool on);
std::string NumberText(int64_t value);

// The path under which the door opens the drop file (its own letter case, else a
// case-insensitive match), and the same for a sibling file in the drop file's folder.
std::string DropFileOpenPath();
std::string SiblingOpenPath(const std::string& fileName);

// Runs a reader or writer so that a fault raised inside it without a place of its own
// (an overflowing number, a failed write) is reported with the format's location code.
void AtDropFileLocation(int16_t locationCode, void (*body)());

// One line of a text format as data: which session field it carries and how. Lines that
// convert on the way in or out name their own read and write functions.
enum class LineKind { kText, kNumber16, kNumber32, kYesNoFlag, kKept, kCustom };
struct LineField {
  int line;
  LineKind kind;
  std::string DoorSession::*text = nullptr;
  int16_t DoorSession::*number16 = nullptr;
  int32_t DoorSession::*number32 = nullptr;
  void (*read)(const std::string& line) = nullptr;
  std::string (*write)() = nullptr;
};
LineField TextLine(int line, std::string DoorSession::*field);
LineField Number16Line(int line, int16_t DoorSession::*field);
LineField Number32Line(int line, int32_t DoorSession::*field);
LineField FlagLine(int line, int16_t DoorSession::*field);  // "Y" is -1, else 0
LineField KeptLine(int line);                               // keptLines, verbatim
LineField CustomLine(int line, void (*read)(const std::string&), std::string (*write)());
// Assigns each field from its line (line numbers 1-based into `lines`; missing: empty).
void ReadLineFields(const std::vector<LineField>& fields, const std::vector<std::string>& lines);
// The line texts of the fields, in the table's order.
std::vector<std::string> WriteLineFields(const std::vector<LineField>& fields);

// --- format family entry points ---
void ReadDoorSys();
void WriteDoorSys();
