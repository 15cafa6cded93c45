// The one road by which the door writes text: to the local screen when the local display
// is on and to the caller when the call is remote, with colour markup turned into ANSI.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/colour.h"

// --- terminal_state.cpp: the layer's state and the kernel's hooks ---

// The shared output cursor and the status-area state.
struct TerminalState {
  int16_t cursorRow = 1;       // 1..23 after every PrintAt
  int16_t cursorColumn = 1;    // 1..80 after every PrintAt
  bool helpLineShown = false;  // the key summary stands in the status rows
  // Everything the caller was sent since the last screen clear (the clear included): the
  // screen he is on, as his terminal drew it. Empty once it outgrew its bound.
  std::string callerScreen;
  bool callerScreenWhole = true;
};
extern TerminalState terminal;
void ResetTerminal();

// What the output layer asks of the session kernel above it, which installs its own. The
// defaults let the layer run without one: no carrier trap, no pauses, no page prompts, no
// input, time counters left as they are, diagnostics on the platform's diagnostic line only.
struct TerminalHooks {
  void (*serviceCarrierEvent)();                     // as the outermost output operation ends
  void (*pauseSeconds)(double seconds);              // after the missing-file reply
  void (*pressEnterOrExit)();                        // between the pages of a text file
  const std::string& (*inputResult)();               // the text the last input returned
  void (*updateTimeCounters)();                      // before the status rows are drawn
  void (*sysopDiagnostic)(const std::string& line);  // a screen file that is not there
};
extern TerminalHooks terminalHooks;

// --- output.cpp: the output operations and the two sides they write to ---

// Letters a-z / A-Z only: the PC character set above 127 passes unchanged.
enum class LetterCase : int8_t { kAsGiven, kUpper, kLower };

// How PrintAt shows one text; every field left out is off (row and column 0: where the
// cursor is).
struct PrintStyle {
  Colour foreground = Colour::kBlack;
  Colour background = Colour::kBlack;
  bool blink = false;
  bool bell = false;  // the caller's terminal beeps after the text
  int16_t row = 0;
  int16_t column = 0;
  bool newline = false;  // a line end after the text
  bool centre = false;   // across the 80 columns, when the text fits
  LetterCase letterCase = LetterCase::kAsGiven;
  bool markup = false;  // colour-code markup ("@a@" and friends) becomes colour spans
};

void PrintAt(const std::string& text, const PrintStyle& style);
void ClearScreen(int16_t background);
void NewLines(int16_t count);
void ClearToEndOfLine(int16_t row, int16_t column, int16_t background);

// Sends bytes to the caller and keeps them as part of his screen (see callerScreen).
void SendToCaller(std::string_view bytes);
// The screen the caller is on as he was sent it; "" when it is not known whole.
std::string CallerScreenCopy();
// True when the screen holds a RIP line ("!|" at the start of a line).
bool HoldsRipLine(const std::string& screen);

// The local console device: writes bytes at the local cursor (the door's CONS: writes).
void WriteLocalConsole(std::string_view bytes);

// The two sides output goes to: the sysop's screen while the local display is on, the
// caller while the call is remote.
bool LocalDisplayOn();
bool RemoteCall();

// One piece of output for both sides: `local` shown on the sysop's screen (at
// localRow/localColumn when given, else at its cursor), `remote` sent to the caller; an
// empty side is left alone.
struct Emission {
  std::string_view local;
  std::string_view remote;
  int16_t localRow = 0;
  int16_t localColumn = 0;
};
void Emit(const Emission& emission);
// The same bytes for both sides.
void Emit(std::string_view bytes);

// Output operations nest (PrintAt calls NewLines); a carrier loss the link recorded while
// sending is acted on only when the outermost one returns.
class OutputScope {
 public:
  OutputScope();
  ~OutputScope();
  void Done();  // at the normal end of the operation: runs the carrier trap if pending
  OutputScope(const OutputScope&) = delete;
  OutputScope& operator=(const OutputScope&) = delete;

 private:
  bool done_ = false;
};
