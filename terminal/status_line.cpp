// The sysop's status rows 24 and 25 and the key summary that HOME swaps in.
#include "terminal/status_line.h"

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

constexpr unsigned char kStatusAttribute = 0x70;  // black on white
constexpr unsigned char kNodeAttribute = 0x4E;    // yellow on red
constexpr unsigned char kBlinkAttribute = 0xF0;   // blinking black on white

// Writes straight into the screen cells: the key summary carries the arrow characters
// 24..27, which the console device would take for control codes. Returns the column
// after the text; nothing is drawn past column 80.
int PutText(int row, int column, const std::string& text,
            unsigned char attribute = kStatusAttribute) {
  Os().Screen().PutCells(row, column, text, attribute);
  return column + static_cast<int>(text.size());
}

// Widens the window over the status rows and blanks them.
void BeginStatusRows() {
  ConsoleScreen& screen = Os().Screen();
  screen.SetWindow(1, 25);
  screen.ShowCursor(false);
  BlankStatusRows();
}

void EndStatusRows() {
  ConsoleScreen& screen = Os().Screen();
  screen.SetWindow(1, 23);
  screen.SetColour(15, 0);
  screen.MoveCursor(terminal.cursorRow, terminal.cursorColumn);
  screen.ShowCursor(true);
}

int PutNode() {
  std::string node = std::to_string(SessionNode());
  if (node.size() < 2) node += ' ';
  return PutText(24, 1, node, kNodeAttribute);
}

// A number right-aligned in `width` columns, as the "###"-style formats print it.
std::string RightAligned(const std::string& digits, size_t width) {
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

// "###" at column 71, or "####" from column 70 once the count passes 999.
void PutMinutes(int row, int minutes) {
  if (minutes > 999) {
    PutText(row, 70, RightAligned(std::to_string(minutes), 4));
  } else {
    PutText(row, 71, RightAligned(std::to_string(minutes), 3));
  }
}

std::string Thousands(int value) {
  std::string digits = std::to_string(value);
  if (value >= 1000) digits.insert(digits.size() - 3, ",");
  return digits;
}

std::string TimesOnText(int timesOn) {
  if (timesOn >= 10000) return RightAligned(Thousands(timesOn), 6);
  if (timesOn >= 1000) return RightAligned(Thousands(timesOn), 5);
  if (timesOn >= 100) return RightAligned(std::to_string(timesOn), 3);
  if (timesOn >= 10) return RightAligned(std::to_string(timesOn), 2);
  return " " + std::to_string(timesOn) + " ";
}

void DrawTopStatusRow() {
  int column = PutNode();
  bool reliable = !session.localMode && session.errorCorrected;
  column = PutText(24, column,
                   "(" + session.connectSpeed + (reliable ? "E" : "") + ") " + session.userName);
  std::string title = session.doorTitle + session.doorVersion;
  int centred = 79 - static_cast<int>(title.size());
  centred = centred >= 0 ? centred / 2 : -((1 - centred) / 2);  // rounded down
  PutText(24, column > centred ? column + 2 : centred, title);
  PutMinutes(24, session.minutesUsed);
  if (session.carriesNextFlag) {
    PutText(24, 74, session.sysopNextFlag, kBlinkAttribute);
  }
  PutText(24, 75, session.logonTime);
}

void DrawBottomStatusRow() {
  PutText(25, 1, session.graphicsTerminal ? "G" : "A");
  PutText(25, 3, "(" + session.lastDateOn + ")  ");
  // The number in the brackets has never been anything but 0.
  PutText(25, 15, "Sec(0)=" + std::to_string(session.securityLevel));
  int column = PutText(25, 27, "Times On=" + TimesOnText(session.timesOn));
  PutText(25, column,
          "  Up:Dn=" + std::to_string(session.totalUploads) + ":" +
              std::to_string(session.totalDownloads));
  PutText(25, 60, "HOME=Help");
  PutMinutes(25, session.minutesRemaining);
  PutText(25, 75, ClockText(Os().Now()).substr(0, 5));
}

std::string KeySummary() {
  const std::string up = "\x18", down = "\x19", right = "\x1a", left = "\x1b";
  if (session.carriesNextFlag) {
    return "ALT-N = NEXT   ALT-X = DOS    " + up + " = Time+   " + down + " = Time-   " + right +
           " = Level+   " + left + " = Level-";
  }
  return " " + up + " = Add Time     " + down + " = Subtract Time     " + right +
         " = Add Level     " + left + " = Subtract Level ";
}

const char* YesNo(bool on) {
  return on ? "Y" : "N";
}

void DrawKeySummary() {
  BeginStatusRows();
  PutText(24, PutNode(), KeySummary());
  PutText(25, 1, "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  PutText(25, 12, YesNo(session.printerOn));
  PutText(25, 24, YesNo(session.pageBellOn));
  PutText(25, 47, YesNo(session.callerAlarmOn));
  EndStatusRows();
}

}  // namespace

void BlankStatusRows() {
  PutText(24, 1, std::string(80, ' '));
  PutText(25, 1, std::string(80, ' '));
}

void UpdateStatusLine() {
  terminalHooks.updateTimeCounters();
  if (!session.localDisplay) return;
  BeginStatusRows();
  terminal.helpLineShown = false;
  DrawTopStatusRow();
  DrawBottomStatusRow();
  EndStatusRows();
}

void ToggleHelpLine() {
  if (terminal.helpLineShown) {
    terminal.helpLineShown = false;
    if (session.localDisplay) UpdateStatusLine();
    return;
  }
  terminal.helpLineShown = true;
  if (!session.localDisplay) return;
  DrawKeySummary();
}
