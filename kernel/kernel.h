// The door session kernel: start-up, the input routine and sysop keys, the watchers, the
// single exit, the error trap and the standard prompts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "platform/platform.h"
#include "terminal/output.h"

struct DropFileStop;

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

  int16_t fossilMode = 0, comIrq = 0, fossilStatus = 0;
  int32_t lastActivitySecond = 0;

  // Input routine.
  std::string inputResult;
  int16_t suppressInputNewline = 0;
  int16_t chatActive = 0;
  // A caller byte that arrived in the same pass as a local key waits for the next pass.
  int16_t heldCallerByte = 0;
  // A terminal key sequence of the caller's (ESC [ ... or ESC O ...) being dropped:
  // 0 none, 1 after ESC, 2 inside the sequence; its bytes so far and the second it began.
  int16_t callerEscapeState = 0;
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

// --- start-up ---
// Takes the program's arguments (without the program name).
void SetCommandLine(const std::vector<std::string>& words);
// The serial options of the words after the configuration path: fossilMode, comIrq
// (IRQ from the environment for %IRQ%) and linkChoice. A start-up step.
void ApplyCommandLineOptions();
void StartDoor();
// Runs a step of the drop-file reader (the read, the link the drop file names): a
// DropFileStop it raises is shown on the sysop's screen and ends the program.
void RunDropFileStep(const std::function<void()>& step);
[[noreturn]] void EndForDropFileStop(const DropFileStop& stop);
// The sysop's one-line account of a start-up file failure with error `code`: what failed,
// the path tried, and where the poll's files are when the current directory lacks them.
std::string StartupFailureText(int16_t code);
// The sysop's one-line account of any other failure the error trap reports: the file it
// concerns (when `file` names one), what went wrong, the error number and message, and
// the same hint about the poll's files when the current directory lacks them.
std::string FaultDiagnosticText(int16_t code, const char* file);
// "; the current directory holds none ... start the door there" when the current
// directory holds none of the poll's files but the configuration file's directory does;
// "" otherwise.
std::string WrongDirectoryHint();

// --- clock ---
int32_t SecondsOfDay();
// Seconds from an earlier SecondsOfDay to `now`, across one midnight; SecondsSince counts
// to the clock.
int32_t SecondsBetween(int32_t then, int32_t now);
int32_t SecondsSince(int32_t then);
int16_t MinutesOfDay();  // the minute of the day now, 0..1439
void PauseSeconds(double seconds);

// --- input ---
// One wait for a line or a hot key; every field left out is off.
struct InputOptions {
  int16_t maxLength = 0;  // 0: no bound
  int32_t timeLimit = 0;  // seconds until "-1" is the result; 0: none
  Colour echoForeground = Colour::Black;
  Colour echoBackground = Colour::Black;
  bool autoReturn = false;  // a full field returns by itself (else the caller hears a bell)
  bool echo = false;        // the typed text is shown on both sides
  std::string prompt = "";  // with colour-code markup
  Colour promptForeground = Colour::Black;
  Colour promptBackground = Colour::Black;
  int16_t promptRow = 0;  // 0: where the cursor is
  int16_t promptColumn = 0;
};
void GetInput(const InputOptions& options);
int16_t KeyCode(const std::string& key);
void SysopChat();
void SysopShell();
// Carries out one key of the sysop's local keyboard; true when it ends the input (Esc
// during chat). Caller bytes never come here.
bool RunSysopKey(const std::string& key);
// F9: the local display on or off.
void ToggleLocalDisplay();
// Re-sends rows 1..23 of a saved local screen (see SaveLocalScreen) to both sides.
void RedrawScreen(const std::array<uint16_t, 2000>& buffer);

// --- watchers ---
// Minutes in the door, used and remaining from the clock, the session's allowance and the
// sysop's adjustment; the status rows show them.
void UpdateTimeCounters();
// The keyboard timeout, the time limit and the port refresh, judged at `now` (the input
// loop's reading of the pass). True when it refreshed the port, which waits.
bool CheckTime(int32_t& lastActivity, int32_t now = SecondsOfDay());
[[noreturn]] void CarrierLost();
// Opens the caller link with the session's port and FOSSIL choice; a FOSSIL asked for
// that does not answer is shown on both sides. The start-up and the port refresh.
void OpenCallerLink();
void ArmCarrierTrap();
void DisarmCarrierTrap();
// Runs the carrier trap if the link recorded a carrier loss (between program steps).
void ServiceCarrierEvent();
// A stop signal (SIGHUP, SIGTERM, SIGINT, SIGQUIT) that reached the session ends it the
// way a lost carrier does, local sessions included.
void ServiceStopSignal();

// --- exit ---
[[noreturn]] void LeaveDoor(const std::string& mode);

// --- error trap ---
// Besides the screen and the VESTRL.ERR line, the sysop gets one plain diagnostic line
// naming what failed: the start-up file being read, else `file` when the failure
// concerns one.
[[noreturn]] void ReportError(int16_t code, int16_t location, const char* file = nullptr);
const char* ErrorMessage(int16_t code);
std::string ErrorLogLine(int16_t code, int16_t location, const std::string& date,
                         const std::string& time);
// The sysop's error screen: local screen cleared, a bell, the big "ERROR!" banner, and the
// cursor at row 20, column 20 for the message.
void ShowErrorBanner();
void DrawBanner(const std::string& text, const std::string& fill, int16_t row, int16_t column,
                uint8_t attribute);
uint8_t MakeAttribute(int16_t foreground, int16_t background);
// The 8x8 glyph of a character: 8 rows, top first, most significant bit leftmost.
const uint8_t* BannerGlyph(unsigned char c);

// --- prompts ---
void PressEnter();
void PressEnterOrExit();

// Runs a door program's body: DoorExit ends it quietly, a Fault goes to the error trap,
// any other failure is reported as the nearest run-time error. Returns the exit code (0).
int RunDoorProgram(void (*body)());
