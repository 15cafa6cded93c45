// The output layer: every text for the caller and the local screen passes through here.
#include "terminal/output.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/text.h"
#include "console/rip_mirror.h"
#include "platform/platform.h"
#include "session/session.h"
#include "terminal/markup.h"
#include "terminal/status_line.h"

namespace {

const std::string kEsc = "\x1b";
const std::string kReset = "\x1b[0m";

int outputDepth = 0;

void ConvertCase(std::string& text, LetterCase letterCase) {
  if (letterCase == LetterCase::kUpper) text = UpperCase(text);
  if (letterCase == LetterCase::kLower) text = LowerCase(text);
}

int16_t Number(Colour colour) {
  return static_cast<int16_t>(colour);
}

int16_t Clamp(int16_t value, int16_t low, int16_t high) {
  return std::min(std::max(value, low), high);
}

void AppendNumber(std::string& out, int number) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// ESC [ row ; column f, put straight after what `out` holds.
void AppendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'f';
}

// A picture may be large; a screen past this is not kept for sending again.
constexpr size_t kCallerScreenBound = 1 << 20;

}  // namespace

void SendToCaller(std::string_view bytes) {
  Os().SerialSend(bytes);
  CallerRipMirror().Append(bytes, !session.localDisplay);
  if (!terminal.callerScreenWhole) return;
  if (terminal.callerScreen.size() + bytes.size() > kCallerScreenBound) {
    terminal.callerScreen.clear();
    terminal.callerScreenWhole = false;
    return;
  }
  terminal.callerScreen.append(bytes);
}

std::string CallerScreenCopy() {
  return terminal.callerScreenWhole ? terminal.callerScreen : "";
}

bool HoldsRipLine(const std::string& screen) {
  return screen.rfind("!|", 0) == 0 || screen.find("\n!|") != std::string::npos;
}

OutputScope::OutputScope() {
  ++outputDepth;
}

OutputScope::~OutputScope() {
  if (!done_) --outputDepth;  // left by an exception: the event waits for the next step
}

void OutputScope::Done() {
  if (done_) return;
  done_ = true;
  if (--outputDepth == 0) terminalHooks.serviceCarrierEvent();
}

void WriteLocalConsole(std::string_view bytes) {
  Os().Screen().Write(bytes);
  if (session.localMode) CallerRipMirror().Append(bytes, false);  // the caller is here
}

bool LocalDisplayOn() {
  return session.localDisplay;
}

bool RemoteCall() {
  return !session.localMode;
}

void Emit(const Emission& emission) {
  if (LocalDisplayOn()) {
    if (emission.localRow != 0) Os().Screen().MoveCursor(emission.localRow, emission.localColumn);
    if (!emission.local.empty()) WriteLocalConsole(emission.local);
  }
  if (RemoteCall() && !emission.remote.empty()) SendToCaller(emission.remote);
}

void Emit(std::string_view bytes) {
  Emit({.local = bytes, .remote = bytes});
}

void PrintAt(const std::string& text, const PrintStyle& style) {
  OutputScope scope;
  if (style.row != 0) terminal.cursorRow = style.row;
  if (style.column != 0) terminal.cursorColumn = style.column;
  // Kept from call to call, so a printed line allocates nothing. Nothing PrintAt calls
  // prints, so they are never in use twice at once.
  static std::string plain, coloured, line;
  plain.assign(text);
  ConvertCase(plain, style.letterCase);
  int16_t foreground = Number(style.foreground);
  int16_t background = Number(style.background);
  coloured.assign(ColourPrefix(foreground, background)).append(plain);
  if (style.blink) ApplyBlink(coloured, foreground);
  if (style.markup) TranslateMarkup(coloured, plain, foreground, background, style.blink);

  terminal.cursorRow = Clamp(terminal.cursorRow, 1, 23);
  terminal.cursorColumn = Clamp(terminal.cursorColumn, 1, 80);
  if (style.centre && plain.size() <= 80) {
    terminal.cursorColumn = static_cast<int16_t>(std::max<int>(1, (80 - plain.size()) / 2));
  }

  if (session.graphicsTerminal) {
    const std::string& shown = session.ansiEnabled ? coloured : plain;
    line.clear();
    AppendPosition(line, terminal.cursorRow, terminal.cursorColumn);
    line.append(shown).append(kReset);
  } else {
    line.assign(plain);
  }
  std::string belled = style.bell ? line + '\a' : "";  // no copy of the line without a bell
  Emit({.local = line,
        .remote = style.bell ? std::string_view(belled) : std::string_view(line),
        .localRow = terminal.cursorRow,
        .localColumn = terminal.cursorColumn});
  terminal.cursorColumn = static_cast<int16_t>(
      std::min<size_t>(80, static_cast<size_t>(terminal.cursorColumn) + plain.size()));
  if (style.newline) NewLines(1);
  Os().Screen().SetColour(15, 0);
  scope.Done();
}

void ClearScreen(int16_t background) {
  OutputScope scope;
  terminal.cursorRow = 1;
  terminal.cursorColumn = 1;
  if (background >= 32) {
    background = 0;
  } else if (background >= 8) {
    background = static_cast<int16_t>(background % 8);
  }
  std::string clearing = ColourPrefix(15, background) + kEsc + "[2J";
  bool graphics = session.graphicsTerminal;
  terminal.callerScreen.clear();
  terminal.callerScreenWhole = true;
  // A text-only screen is cleared on the sysop's side by the console itself.
  Emit({.local = graphics ? clearing + kCrLf : "",
        .remote = graphics ? clearing : "\f",
        .localRow = 1,
        .localColumn = 1});
  if (LocalDisplayOn()) {
    if (!graphics) {
      Os().Screen().SetColour(15, background >= 0 ? background : 0);
      Os().Screen().ClearWindow();
    }
    UpdateStatusLine();
  }
  scope.Done();
}

void NewLines(int16_t count) {
  if (count <= 0) return;
  OutputScope scope;
  for (int i = 0; i < count; ++i) {
    Emit(kCrLf);
    ++terminal.cursorRow;
    if (terminal.cursorRow > 23) {
      if (RemoteCall() && terminalHooks.inputResult() != "\r") SendToCaller(kCrLf);
      terminal.cursorRow = 23;
    }
  }
  terminal.cursorColumn = 1;
  scope.Done();
}

void ClearToEndOfLine(int16_t row, int16_t column, int16_t background) {
  if (row < 1 || row > 23 || column < 1 || column > 80) return;
  OutputScope scope;
  std::string clearing = ColourPrefix(15, background) + kEsc + "[0K";
  if (LocalDisplayOn()) {
    // No line end locally: on row 23 it would scroll the session window, and the local
    // cursor is placed again below anyway.
    Os().Screen().MoveCursor(row, column);
    WriteLocalConsole(clearing);
  }
  if (RemoteCall()) {
    PrintAt("", {.row = row, .column = column});
    SendToCaller(clearing);
  }
  PrintAt("", {.row = terminal.cursorRow, .column = terminal.cursorColumn});
  scope.Done();
}
