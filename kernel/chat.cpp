// Sysop chat (F10) and the sysop's shell (F5). Both interrupt whatever prompt is waiting,
// keep its screen, cursor and half-typed text, and give them back afterwards on both sides.
#include "kernel/chat.h"

#include <string>

#include "base/clock.h"
#include "kernel/input.h"
#include "kernel/kernel_state.h"
#include "kernel/prompts.h"
#include "kernel/watch.h"
#include "platform/platform.h"
#include "session/session.h"
#include "terminal/output.h"
#include "terminal/screen_save.h"
#include "terminal/status_line.h"

namespace {

const std::string kEscKey(1, 27);

std::string ClockMinutes() {
  return ClockText(Os().Now()).substr(0, 5);
}

// What the interrupted prompt needs back: its cursor, its text so far and whether its
// end should skip the line feed (the nested inputs must not use that up); and the screen
// on both sides.
struct InterruptedPrompt {
  int16_t row, column;
  std::string text;
  bool suppressNewline;
  ScreenBuffer localScreen;
  std::string callerScreen;  // as it was sent
};

InterruptedPrompt Interrupt() {
  InterruptedPrompt saved{terminal.cursorRow,
                          terminal.cursorColumn,
                          kernel.inputResult,
                          kernel.suppressInputNewline,
                          {},
                          {}};
  SaveLocalScreen(saved.localScreen);
  saved.callerScreen = CallerScreenCopy();
  kernel.suppressInputNewline = false;
  return saved;
}

// A RIP caller's screen is graphics and mouse fields that the local text copy does not
// hold: he gets it again as he was sent it, and the sysop his text copy.
void RedrawRipScreen(const InterruptedPrompt& saved) {
  OutputScope scope;
  if (LocalDisplayOn()) RestoreLocalRows(saved.localScreen);
  if (RemoteCall()) {
    terminal.callerScreen.clear();
    terminal.callerScreenWhole = true;
    SendToCaller(saved.callerScreen);
  }
  scope.Done();
}

void Resume(const InterruptedPrompt& saved) {
  if (kernel.ripFieldsLive && HoldsRipLine(saved.callerScreen)) {
    RedrawRipScreen(saved);
  } else {
    RedrawScreen(saved.localScreen);
  }
  terminal.cursorRow = saved.row;
  terminal.cursorColumn = saved.column;
  PrintAt("", {.foreground = Colour::kWhite, .row = saved.row, .column = saved.column});
  kernel.inputResult = saved.text;
  kernel.suppressInputNewline = saved.suppressNewline;
}

void PlaceLocalCursor() {
  Os().Screen().MoveCursor(terminal.cursorRow, terminal.cursorColumn);
}

void ChatLines() {
  PlaceLocalCursor();
  while (kernel.inputResult != kEscKey) {
    GetInput({.echoForeground = Colour::kLightGreen,
              .autoReturn = true,
              .echo = true,
              .promptForeground = Colour::kLightCyan});
    PlaceLocalCursor();
  }
}

struct CellColours {
  Colour foreground = Colour::kBlack, background = Colour::kBlack;
  bool blink = false;
  bool operator==(const CellColours&) const = default;
};

CellColours ColoursOf(const ScreenCell& cell) {
  unsigned attribute = cell.attribute;
  CellColours colours;
  colours.foreground = static_cast<Colour>(attribute & 15);
  colours.background = static_cast<Colour>((attribute >> 4) & 7);
  colours.blink = (attribute & 0x80) != 0;
  return colours;
}

void PrintRun(const std::string& text, const CellColours& colours, bool newline) {
  PrintAt(text, {.foreground = colours.foreground,
                 .background = colours.background,
                 .blink = colours.blink,
                 .newline = newline});
}

}  // namespace

void SysopChat() {
  bool savedDisplay = session.localDisplay;
  session.localDisplay = true;
  InterruptedPrompt saved = Interrupt();
  ClearScreen(0);
  PrintAt("Sysop CHAT active at " + ClockMinutes(), {.foreground = Colour::kWhite,
                                                     .row = terminal.cursorRow,
                                                     .column = terminal.cursorColumn,
                                                     .newline = true});
  int start = MinutesOfDay();
  kernel.chatActive = true;
  terminal.cursorRow = 3;
  terminal.cursorColumn = 1;
  ChatLines();
  kernel.inputResult.clear();
  NewLines(2);
  PrintAt("Sysop CHAT ended at " + ClockMinutes(), {.foreground = Colour::kWhite,
                                                    .row = terminal.cursorRow,
                                                    .column = terminal.cursorColumn,
                                                    .newline = true});
  int length = MinutesOfDay() - start;
  if (length < 0) length += kMinutesPerDay;
  // The minutes spent chatting are the sysop's, not the caller's.
  session.sysopAdjustMinutes = static_cast<int16_t>(session.sysopAdjustMinutes - length);
  UpdateStatusLine();
  kernel.chatActive = false;
  session.localDisplay = savedDisplay;
  if (!session.localDisplay) {
    ConsoleScreen& local = Os().Screen();
    local.SetColour(7, 0);
    local.SetWindow(1, 25);
    local.ClearAll();
  }
  PressEnter();
  Resume(saved);
}

void SysopShell() {
  InterruptedPrompt saved = Interrupt();
  NewLines(1);
  PrintAt("Sysop has exited to DOS ...", {.foreground = Colour::kLightRed, .newline = true});
  NewLines(1);
  ConsoleScreen& local = Os().Screen();
  local.SetWindow(1, 25);
  local.ClearAll();
  // The shell runs on the sysop's terminal only; the caller's link is not handed to it.
  Os().RunShell();
  local.ClearAll();
  kernel.lastActivitySecond = SecondsOfDay();
  ClearScreen(0);
  NewLines(2);
  PrintAt("I'm back. Thanks for waiting!",
          {.foreground = Colour::kLightCyan, .newline = true, .centre = true});
  PressEnter();
  Resume(saved);
}

namespace {

// The local console moves its cursor on as soon as a character lands in column 80, and
// its text window ends at row 23. Every saved row fills all 80 columns, so inside that
// window the line end after row 22 and the last cell of row 23 would each scroll it: the
// screen would come back two rows higher, and the next chat or shell would save (and send
// the caller) that shifted copy. The PC's console device wrote over the whole screen, so
// the rows go out with the window over all 25 rows: the cursor only steps onto row 24,
// where nothing is written, and the status rows stay as they are.
class WholeScreenWindow {
 public:
  WholeScreenWindow()
      : local_(Os().Screen()), top_(local_.WindowTop()), bottom_(local_.WindowBottom()) {
    local_.SetWindow(1, kScreenRows);
  }
  ~WholeScreenWindow() { local_.SetWindow(top_, bottom_); }
  WholeScreenWindow(const WholeScreenWindow&) = delete;
  WholeScreenWindow& operator=(const WholeScreenWindow&) = delete;

 private:
  ConsoleScreen& local_;
  int top_, bottom_;
};

void SendSavedRows(const ScreenBuffer& buffer) {
  CellColours run = ColoursOf(buffer[0]);
  std::string text;
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell& cell = buffer[(row - 1) * 80 + column - 1];
      std::string character(1, static_cast<char>(cell.character));
      CellColours colours = ColoursOf(cell);
      if (colours == run) {
        text += character;
      } else {
        PrintRun(text, run, false);
        PrintRun(character, colours, false);
        text.clear();
      }
      run = colours;
    }
    PrintRun(text, run, row != 23);
    text.clear();
  }
}

}  // namespace

void RedrawScreen(const ScreenBuffer& buffer) {
  ClearScreen(0);
  // A carrier loss while the rows go out is acted on once the window is back to normal.
  OutputScope scope;
  {
    WholeScreenWindow whole;
    SendSavedRows(buffer);
  }
  scope.Done();
}
