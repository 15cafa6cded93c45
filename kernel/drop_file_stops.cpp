// The screens of a drop-file read that gives the door no session, and the program's end
// each leads to.
#include "kernel/drop_file_stops.h"

#include <initializer_list>
#include <string>

#include "base/fault.h"
#include "dropfile/dropfile.h"
#include "dropfile/error_log.h"
#include "kernel/error_trap.h"
#include "kernel/kernel_state.h"
#include "kernel/watch.h"
#include "platform/platform.h"

namespace {

// The bell, the list of the names the door reads, a pause, and the end.
[[noreturn]] void ConfigurationErrorScreen() {
  Os().Bell();
  ConsoleScreen& screen = Os().Screen();
  for (const char* line :
       {"", "Configuration error!  You must specify the path to one of the following:",
        "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
        "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS, or DOOR32.SYS."}) {
    screen.Write(std::string(line) + "\r\n");
  }
  PauseSeconds(3);
  throw DoorExit{};
}

// "Error reading System File!!", a pause and error 53 at the format's location.
[[noreturn]] void MissingFileScreen(int16_t locationCode) {
  ConsoleScreen& screen = Os().Screen();
  screen.ClearAll();
  Os().Bell();
  screen.SetColour(12, 0);
  screen.MoveCursor(19, 20);
  screen.Write("Error reading System File!!");
  PauseSeconds(3);
  ReportError(kFileNotFound, locationCode);
}

// The old reader's own message: no error log, nothing written.
[[noreturn]] void UnreadableFileScreen(const std::string& fileName) {
  SysopDiagnostic("drop file " + fileName + ": cannot be read (missing or too short)");
  Os().Bell();
  Os().Screen().Write("Error reading " + fileName + "\r\n");
  PauseSeconds(4);
  throw DoorExit{};
}

}  // namespace

void EndForDropFileStop(const DropFileStop& stop) {
  switch (stop.kind) {
    case DropFileStop::Kind::kConfigurationError:
      ConfigurationErrorScreen();
    case DropFileStop::Kind::kMissingFile:
      MissingFileScreen(stop.locationCode);
    case DropFileStop::Kind::kUnreadableFile:
      UnreadableFileScreen(stop.fileName);
    case DropFileStop::Kind::kCallerGone:
      SysopDiagnostic("drop file: the caller has gone (no connect speed): nothing written");
      break;
  }
  throw DoorExit{};
}

void RunDropFileStep(const std::function<void()>& step) {
  try {
    step();
  } catch (const DropFileStop& stop) {
    EndForDropFileStop(stop);
  }
}
