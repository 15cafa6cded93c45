// The two ready-made key waits. A terminal that takes cursor positioning gets the prompt
// centred on row 23 and wiped afterwards; a plain one gets it on the next line.
#include <string>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

bool Positioned() {
  return session.graphicsTerminal;
}

// One key from either side, not echoed, ending without a line feed.
void WaitForOneKey() {
  kernel.suppressInputNewline = 1;
  GetInput(1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0);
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
    PrintAt(std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    WaitForOneKey();
    return;
  }
  CursorPosition back = CurrentCursor();
  ClearToEndOfLine(23, 1, 0);
  PrintAt(" Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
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
    PrintAt(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 15, 0, 0, 0, 0, 0, 1,
            0, 0, 0);
    WaitForOneKey();
    return;
  }
  PrintAt(" Press (%}ENTER}) to Continue or (%}E}) to Exit ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  WaitForOneKey();
  WipePromptRow(back);
}
