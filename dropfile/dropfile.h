// The drop files as the door sees them: the format chosen by the drop file's name, the
// reading into the session and the writing back, and why a read gives no session. The
// engine the formats share is in dropfile/drop_file_engine.h.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "session/session.h"

// How a format's name is recognised at the end of the drop file's path.
enum class NameRule {
  kEndsWith,  // the path ends in the name
  kInLast12,  // the last 12 characters contain it (DORINFOx.DEF carries its node there)
};

struct TextLayout;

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

// The path under which the door opens the drop file: its own letter case, else a
// case-insensitive match.
std::string DropFileOpenPath();
