// The kernel's own state, shared by its parts, and the one way the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// Kernel state shared by the kernel's parts (one instance for the run).
struct KernelState {
  // Command line: the words as given, and the derived facts.
  std::vector<std::string> commandWords;
  std::string commandLine;       // words joined by one blank, own letter case
  bool localCommand = false;     // LOCAL as a whole word: the local test session
  std::string configPath;        // first word, own letter case
  std::string dropFileArgument;  // -D<path>: this run's drop file in place of line 1
  std::string nodeArgument;      // -N<n>: the node, digits only ("" when not given)
  std::string configLineOne;     // the configuration file's drop-file line, as read

  bool fossilMode = false;  // /FD: the port is driven through a FOSSIL driver
  int16_t comIrq = 0, fossilStatus = 0;
  int32_t lastActivitySecond = 0;

  // Input routine.
  std::string inputResult;
  bool suppressInputNewline = false;  // the next input ends without its line feed
  bool chatActive = false;
  // A caller byte that arrived in the same pass as a local key waits for the next pass.
  int16_t heldCallerByte = 0;
  // A terminal key sequence of the caller's (ESC [ ... or ESC O ...) being dropped: where
  // it stands, its bytes so far and the second it began.
  enum class CallerEscape : int8_t { kNone, kAfterEsc, kInSequence };
  CallerEscape callerEscapeState = CallerEscape::kNone;
  int16_t callerEscapeLength = 0;
  int32_t callerEscapeSecond = 0;

  // Caller link.
  LinkChoice linkChoice;  // from -H<n>, -RAW, -STDIO; the serial device otherwise
  bool rawWord = false;   // -RAW: a socket carries plain bytes, the drop file's socket too
  bool serialOpened = false;
  bool carrierTrapArmed = false;
  // The caller said C at the RIP question: the screens' buttons and mouse fields are live
  // on the caller's terminal until the door clears them on its way out.
  bool ripFieldsLive = false;

  // Where the caller is in the door, for the sysop's list of nodes; the door's flow says.
  std::string doorPlace = "starting";

  // The file the start-up is reading ("configuration file", "drop file"; "" once the
  // session stands) and its path, named in the sysop's diagnostic when it fails.
  std::string startupFileKind;
  std::string startupFilePath;
};
extern KernelState kernel;
void ResetKernel();  // program-start state, with the terminal hooks installed
// Gives the output layer the kernel's carrier trap, pauses, page prompt, input result and
// time counters (terminalHooks).
void InstallTerminalHooks();

// Ends the program: thrown by LeaveDoor, ReportError and the start-up's own fatal
// screens, caught only by main (exit code 0). Not a std::exception on purpose, so no
// handler for ordinary errors swallows it.
struct DoorExit {};
