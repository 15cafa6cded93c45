// StartDoor: the kernel's start-up. Reads the command line and the door configuration
// file, hands over to the drop-file reader, completes the session record, draws the
// status rows and, for a remote caller, opens the caller link and arms the carrier trap.
//
// The old DOS version check has no counterpart here: the door runs on any Linux host.
#include <algorithm>
#include <string>
#include <vector>

#include "dropfile/dropfile.h"
#include "dropfile/session.h"
#include "kernel/kernel.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "terminal/output.h"
#include "terminal/status_line.h"

namespace {

int16_t MinuteOfClock(const std::string& clock) {
  return static_cast<int16_t>(NumberField16(clock.substr(0, 2)) * 60 +
                              NumberField16(clock.substr(3, 2)));
}

void SetStartClocks() {
  session.sysopAdjustMinutes = 0;
  kernel.crlfText = "\r\n";
  kernel.escText = "\x1b";
  kernel.blankText = " ";
  session.doorStartMinute = MinuteOfClock(ClockText(Os().Now()));
  kernel.lastActivitySecond = SecondsOfDay();
  terminal.cursorRow = 1;
  terminal.cursorColumn = 1;
}

void SetLocalSession() {
  LocalTime now = Os().Now();
  std::string clock = ClockText(now);
  std::string date = DateText(now);  // mm-dd-yyyy
  session.userName = "SysOp";
  session.firstName = "SysOp";
  session.minutesLeft = 999;
  session.timesOn = 1;
  session.configBbsName = "Local";
  session.comPort = 1;
  session.localMode = 1;
  session.nodeNumber = 1;
  session.localDisplay = -1;
  session.logonTime = clock.substr(0, 5);
  session.logonMinute = MinuteOfClock(clock);
  session.lastDateOn = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  session.connectSpeed = "LOCAL";
  session.portSpeed = "LOCAL";
  session.graphicsTerminal = -1;
  session.ansiEnabled = -1;
}

[[noreturn]] void NoConfigurationScreen() {
  ConsoleScreen& screen = Os().Screen();
  screen.ClearAll();
  Os().Bell();
  DrawBanner("ERROR!", "#", 8, 20, 207);
  screen.MoveCursor(20, 20);
  screen.Write("No Configuration file has been specified!");
  PauseSeconds(3);
  throw DoorExit{};
}

// The configuration file under its own name, else a case-insensitive match.
std::vector<std::string> ReadConfigurationLines(const std::string& path) {
  std::string found = ResolvePath(path);
  if (found.empty()) throw Fault{kFileNotFound, 0};
  auto lines = ReadTextLines(found);
  if (!lines) throw Fault{kPathFileAccessError, 0};
  if (lines->size() < 4) throw Fault{kInputPastEnd, 0};
  for (std::string& line : *lines) line = Trim(line);
  return *lines;
}

// Each token is replaced once, in this order; the value goes in as the environment has
// it. Tokens are found ignoring case so both forms of the path expand alike.
std::string ExpandEnvironmentTokens(std::string text) {
  static const char* const kTokens[][2] = {{"%PCBDRIVE%", "PCBDRIVE"},
                                           {"%PCBDIR%", "PCBDIR"},
                                           {"%PCBNODE%", "PCBNODE"},
                                           {"%WCNODEID%", "WCNODEID"}};
  for (const auto& token : kTokens) {
    std::string name = token[0];
    size_t at = UpperCase(text).find(name);
    if (at == std::string::npos) continue;
    text.replace(at, name.size(), Os().GetEnv(token[1]).value_or(""));
  }
  return text;
}

void ReadConfiguration() {
  std::string path = Trim(kernel.configPath);
  if (path.empty()) NoConfigurationScreen();
  std::vector<std::string> lines = ReadConfigurationLines(path);
  session.dropFilePath = ExpandEnvironmentTokens(UpperCase(lines[0]));
  session.dropFilePathAsWritten = ExpandEnvironmentTokens(lines[0]);
  session.configBbsName = lines[1];
  session.configSysopFirstName = lines[2];
  session.configSysopLastName = lines[3];
  session.configSysopName = lines[2] + " " + lines[3];
  // Lines 5 and 6 (port and node) are taken only by the GTUSER.BBS reader.
  kernel.configExtraLines.assign(lines.begin() + 4,
                                 lines.begin() + std::min<size_t>(6, lines.size()));
  kernel.configNextLine = 0;
  ReadDropFile();
}

void CompleteSession() {
  if (session.firstName.empty()) {
    size_t blank = session.userName.find(' ');
    if (blank != std::string::npos) session.firstName = session.userName.substr(0, blank);
  }
  session.localMode = session.connectSpeed == "LOCAL" ? 1 : 0;
}

// DOOR32.SYS names the caller's link itself; a link word on the command line wins.
void UseLinkNamedByDropFile() {
  if (kernel.localCommand || kernel.linkChoice.kind != LinkKind::kSerial) return;
  std::optional<LinkChoice> named = LinkNamedByDropFile();
  if (!named) return;
  kernel.linkChoice = *named;
  Os().ChooseLink(*named);
}

void OpenCallerLink() {
  SerialSettings settings{session.comPort, kernel.comIrq, kernel.fossilMode == 1, 3};
  int status = Os().SerialOpen(settings);
  kernel.serialOpened = true;
  if (kernel.fossilMode != 1) return;
  kernel.fossilStatus = static_cast<int16_t>(status);
  if (kernel.fossilStatus == kFossilPresent) return;
  ClearScreen(0);
  PrintAt("Fossil driver not initialized!", 12, 0, 1, 0, 10, 0, 1, 1, 0, 0);
  PauseSeconds(5);
}

}  // namespace

void StartDoor() {
  SetStartClocks();
  ApplyCommandLineOptions();
  // Known before the first screen: the sysop's terminal is never the caller's device,
  // not even for the fatal screens of the start-up.
  Os().ChooseLink(kernel.localCommand ? LinkChoice{LinkKind::kNone, -1} : kernel.linkChoice);
  if (kernel.localCommand) {
    SetLocalSession();
  } else {
    ReadConfiguration();
  }
  CompleteSession();
  UseLinkNamedByDropFile();
  // A drop file that makes the run local leaves no serial caller to wait for.
  if (session.localMode == 1 && kernel.linkChoice.kind == LinkKind::kSerial) {
    Os().ChooseLink(LinkChoice{LinkKind::kNone, -1});
  }
  UpdateStatusLine();
  const ScreenGrid& grid = Os().Screen().Grid();
  terminal.cursorRow = static_cast<int16_t>(grid.cursorRow);
  terminal.cursorColumn = static_cast<int16_t>(grid.cursorColumn);
  if (session.localMode == 1) return;
  OpenCallerLink();
  ArmCarrierTrap();
}
