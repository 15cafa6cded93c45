// StartDoor: the kernel's start-up. Reads the command line and the door configuration
// file, hands over to the drop-file reader, completes the session record, draws the
// status rows and, for a remote caller, opens the caller link and arms the carrier trap.
//
// The old DOS version check has no counterpart here: the door runs on any Linux host.
#include "kernel/startup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/fault.h"
#include "base/text.h"
#include "dropfile/dropfile.h"
#include "dropfile/error_log.h"
#include "kernel/command_line.h"
#include "kernel/drop_file_stops.h"
#include "kernel/error_trap.h"
#include "kernel/kernel_state.h"
#include "kernel/watch.h"
#include "platform/caller_link.h"
#include "platform/descriptors.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process_signals.h"
#include "session/session.h"
#include "terminal/output.h"
#include "terminal/status_line.h"

namespace {

void SetStartClocks() {
  session.sysopAdjustMinutes = 0;
  session.doorStartMinute = MinutesOfDay();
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
  session.localMode = true;
  session.nodeNumber = 1;
  session.localDisplay = true;
  session.logonTime = clock.substr(0, 5);
  session.logonMinute = MinuteOfDay(now.hour, now.minute);
  session.lastDateOn = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  session.connectSpeed = "LOCAL";
  session.portSpeed = "LOCAL";
  session.graphicsTerminal = true;
  session.ansiEnabled = true;
}

[[noreturn]] void NoConfigurationScreen() {
  SysopDiagnostic("no configuration file named on the command line");
  ShowErrorBanner();
  Os().Screen().Write("No Configuration file has been specified!");
  PauseSeconds(3);
  throw DoorExit{};
}

// The configuration file under its own name, else a case-insensitive match.
std::vector<std::string> ReadConfigurationLines(const std::string& path) {
  kernel.startupFileKind = "configuration file";
  kernel.startupFilePath = path;
  auto lines = ReadTextLines(path);  // looked for only when it does not read
  if (!lines) throw Fault{ResolvePath(path).empty() ? kFileNotFound : kPathFileAccessError, 0};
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

// Fills every %NODE% (any letter case) with the -N number. False when the text has one
// and no -N was given.
bool FillNodeMarkers(std::string& text) {
  const std::string marker = "%NODE%";
  for (size_t at = UpperCase(text).find(marker); at != std::string::npos;
       at = UpperCase(text).find(marker, at)) {
    if (kernel.nodeArgument.empty()) return false;
    text.replace(at, marker.size(), kernel.nodeArgument);
    at += kernel.nodeArgument.size();
  }
  return true;
}

// The drop file of this run: the -D path as the host gave it, else line 1 with its
// environment tokens. An unfilled %NODE% names no file: the configuration error follows.
void SetDropFilePath(const std::string& lineOne) {
  bool named = !kernel.dropFileArgument.empty();
  std::string written = named ? kernel.dropFileArgument : lineOne;
  if (!FillNodeMarkers(written)) {
    SysopDiagnostic("drop file " + written + ": %NODE% needs the node word -N<n>");
    session.dropFilePath.clear();
    session.dropFilePathAsWritten.clear();
    return;
  }
  session.dropFilePath = named ? UpperCase(written) : ExpandEnvironmentTokens(UpperCase(written));
  session.dropFilePathAsWritten = named ? written : ExpandEnvironmentTokens(written);
}

void ReadSessionFromDropFile() {
  const DropFileFormat* format = FindDropFileFormat(session.dropFilePath);
  if (!session.dropFilePath.empty() && (!format || !format->read)) {
    SysopDiagnostic("drop file " + session.dropFilePathAsWritten +
                    ": the name is none of the drop-file formats the door reads");
  } else if (session.dropFilePath.empty() && kernel.dropFileArgument.empty() &&
             kernel.configLineOne.empty()) {
    SysopDiagnostic("configuration file " + kernel.configPath +
                    ": line 1 names no drop file (or use -D<path>)");
  }
  kernel.startupFileKind = "drop file";
  kernel.startupFilePath = DropFileOpenPath();
  RunDropFileStep(ReadDropFile);
  kernel.startupFileKind.clear();
  // From here a stop signal leaves through the carrier-loss path: the drop file goes back.
  NoteSessionStarted();
}

void ReadConfiguration() {
  std::string path = Trim(kernel.configPath);
  if (path.empty()) NoConfigurationScreen();
  std::vector<std::string> lines = ReadConfigurationLines(path);
  kernel.configLineOne = lines[0];
  SetDropFilePath(lines[0]);
  session.configBbsName = lines[1];
  session.configSysopFirstName = lines[2];
  session.configSysopLastName = lines[3];
  session.configSysopName = lines[2] + " " + lines[3];
  // Lines 5 and 6 (port and node) are taken only by the GTUSER.BBS reader.
  dropFileInput.configExtraLines.assign(lines.begin() + 4,
                                        lines.begin() + std::min<size_t>(6, lines.size()));
  dropFileInput.configNextLine = 0;
  ReadSessionFromDropFile();
}

void CompleteSession() {
  // Hosts that write one drop-file name on every node, or name their files past node 9
  // their own way, say the node with -N.
  if (!kernel.nodeArgument.empty()) session.hostNode = std::stoi(kernel.nodeArgument);
  if (session.firstName.empty()) {
    size_t blank = session.userName.find(' ');
    if (blank != std::string::npos) session.firstName = session.userName.substr(0, blank);
  }
  session.localMode = session.connectSpeed == "LOCAL";
}

// DOOR32.SYS names the caller's link itself; a link word on the command line wins, and
// -RAW makes the socket it names carry plain bytes, as for -H.
void UseLinkNamedByDropFile() {
  if (kernel.localCommand || kernel.linkChoice.kind != LinkKind::kSerial) return;
  std::optional<LinkChoice> named;
  RunDropFileStep([&named] { named = LinkNamedByDropFile(); });
  if (!named) return;
  if (kernel.rawWord && named->kind == LinkKind::kTelnetSocket) named->kind = LinkKind::kRawSocket;
  kernel.linkChoice = *named;
  Os().ChooseLink(*named);
}

bool IsSocketKind(LinkKind kind) {
  return kind == LinkKind::kTelnetSocket || kind == LinkKind::kRawSocket;
}

// A link word means a caller is on that link, whatever port or local marker the drop
// file holds; only the LOCAL word makes such a run local. A host that passes -H with a
// descriptor that is no socket (a sysop's local logon) leaves the choice to the drop file.
void ApplyLinkWord() {
  const LinkChoice& link = kernel.linkChoice;
  if (kernel.localCommand || link.kind == LinkKind::kSerial || link.kind == LinkKind::kNone) {
    return;
  }
  bool inherited = IsSocketKind(link.kind) && link.descriptor >= 0;
  if (!inherited || IsSocketDescriptor(link.descriptor)) {
    session.localMode = false;
    return;
  }
  if (!session.localMode) {
    std::string word = "-H" + std::to_string(link.descriptor);
    SysopDiagnostic(word + ": descriptor " + std::to_string(link.descriptor) +
                    " is no socket; the drop file names a remote caller");
  }
}

// The sysop can look in on this caller from any terminal: the console goes on the node's
// socket (several nodes may share one drop-file number; -N tells them apart).
void OfferConsole() {
  Os().ServeConsole(std::to_string(SessionNode()), [] {
    std::string where = kernel.chatActive ? "chat with the sysop" : kernel.doorPlace;
    return NodeStatus{session.userName, session.minutesRemaining, where};
  });
}

}  // namespace

void StartDoor() {
  InstallTerminalHooks();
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
  ApplyLinkWord();
  // A run that stays local has no caller to wait for: the sysop's terminal is the door's.
  if (session.localMode && !kernel.localCommand) {
    Os().ChooseLink(LinkChoice{LinkKind::kNone, -1});
  }
  UpdateStatusLine();
  const ScreenGrid& grid = Os().Screen().Grid();
  terminal.cursorRow = static_cast<int16_t>(grid.cursorRow);
  terminal.cursorColumn = static_cast<int16_t>(grid.cursorColumn);
  if (session.localMode) return;
  OpenCallerLink();
  kernel.serialOpened = true;
  ArmCarrierTrap();
  OfferConsole();
}
