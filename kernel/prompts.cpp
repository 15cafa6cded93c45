// The two ready-made key waits. A terminal that takes cursor positioning gets the prompt
// centred on row 23 and wiped afterwards; a plain one gets it on the next line.
#include "kernel/prompts.h"

#include <string>

#include "kernel/input.h"
#include "kernel/kernel_state.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

bool Positioned() {
  return session.graphicsTerminal;
}

// One key from either side, not echoed, ending without a line feed.
void WaitForOneKey() {
  kernel.suppressInputNewline = true;
  GetInput({.maxLength = 1,
            .echoForeground = Colour::kLightGreen,
            .autoReturn = true,
            .promptForeground = Colour::kLightCyan});
}

struct CursorPosition {
  int16_t row, column;
};

CursorPosition CurrentCursor() {
  return {terminal.cursorRow, terminal.cursorColumn};
}

void WipePromptRow(const CursorPosition& back) {
  ClearToEndOfLine(23, 1, 0);
  terminal.cursorRow = back.row;
  terminal.cursorColumn = back.column;
}

}  // namespace

void PressEnter() {
  if (terminal.cursorRow == 23) NewLines(1);
  if (!Positioned()) {
    if (terminal.cursorRow < 23) NewLines(1);
    PrintAt(std::string(27, ' ') + " Press (ENTER) to Continue ", {.foreground = Colour::kWhite});
    WaitForOneKey();
    return;
  }
  CursorPosition back = CurrentCursor();
  ClearToEndOfLine(23, 1, 0);
  PrintAt(
      " Press (%}ENTER}) to Continue ",
      {.foreground = Colour::kLightRed, .row = 23, .column = 1, .centre = true, .markup = true});
  WaitForOneKey();
  WipePromptRow(back);
}

void PressEnterOrExit() {
  // The position to come back to is taken before row 23 is cleared: on a remote call the
  // clearing itself moves the cursor to row 23.
  bool atBottom = terminal.cursorRow == 23;
  if (atBottom) NewLines(1);
  CursorPosition back = CurrentCursor();
  if (!atBottom) ClearToEndOfLine(23, 1, 0);
  if (!Positioned()) {
    if (terminal.cursorRow < 23) NewLines(1);
    PrintAt(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
            {.foreground = Colour::kWhite, .newline = true});
    WaitForOneKey();
    return;
  }
  PrintAt(
      " Press (%}ENTER}) to Continue or (%}E}) to Exit ",
      {.foreground = Colour::kLightRed, .row = 23, .column = 1, .centre = true, .markup = true});
  WaitForOneKey();
  WipePromptRow(back);
}
