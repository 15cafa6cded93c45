// The local PC text screen as a plain value: 80x25 cells of character and attribute, a
// cursor, the current attribute and the text window, plus an interpreter for the ANSI
// sequences the door writes to the console device. The renderer draws it on a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

struct ScreenCell {
  unsigned char character = ' ';
  unsigned char attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenGrid {
  std::array<ScreenCell, kScreenRows * kScreenColumns> cells{};
  int cursorRow = 1, cursorColumn = 1;  // 1-based
  bool cursorVisible = true;
  bool operator==(const ScreenGrid&) const = default;
  ScreenCell& At(int row, int column) { return cells[(row - 1) * kScreenColumns + column - 1]; }
  const ScreenCell& At(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + column - 1];
  }
};

class ConsoleScreen {
 public:
  ConsoleScreen();
  void Reset();  // blank screen, light grey on black, window 1..23, cursor home

  // Changes below are queued in order and applied when the screen is next looked at
  // (Grid, the window, the attribute, the rows as text), so drawing them waits until
  // someone needs the picture.
  const ScreenGrid& Grid() const {
    Settle();
    return grid_;
  }

  // Text-screen services (BIOS-like): all rows and columns 1-based, absolute.
  void SetWindow(int top, int bottom);  // the scrolling text window
  int WindowTop() const {
    Settle();
    return windowTop_;
  }
  int WindowBottom() const {
    Settle();
    return windowBottom_;
  }
  void MoveCursor(int row, int column);
  void ShowCursor(bool visible);
  void SetColour(int foreground, int background);  // foreground 16..31 blinks
  unsigned char Attribute() const {
    Settle();
    return attribute_;
  }
  void SetAttribute(unsigned char attribute);
  void ClearWindow();  // the text window in the current attribute, cursor to its top left
  void ClearAll();     // all 25 rows, cursor home
  void PutCell(int row, int column, unsigned char character, unsigned char attribute);
  // PutCell along the row for each character; those past its end are dropped.
  void PutCells(int row, int column, std::string_view characters, unsigned char attribute);

  // The console device: characters at the cursor, CR, LF (scrolls the window at its
  // bottom), BS, BEL ignored, and the ANSI sequences: CSI r;c H/f, A B C D, s u, 2J, K,
  // m (SGR colours, bold, blink, reset). RIP command lines are not drawn as text.
  void Write(std::string_view bytes);

  // Rows as text, one line per row, trailing blanks removed (for tests and logs).
  std::string Dump(int firstRow = 1, int lastRow = kScreenRows) const;
  std::string RowText(int row) const;

 private:
  // Where the console device stands between bytes, so a sequence or a RIP command line
  // split across two writes is still recognised.
  enum class RipState { kText, kBang, kCommand, kCommandCr };

  // One queued change: its numbers, and its bytes' length in changeBytes_, where the
  // bytes of the changes follow each other.
  enum class Op : uint8_t {
    kWindow,
    kMove,
    kShowCursor,
    kColour,
    kAttribute,
    kClearWindow,
    kClearAll,
    kCell,
    kCells,
    kWrite
  };
  struct Change {
    Op op;
    int a = 0, b = 0;
    unsigned char character = 0, attribute = 0;
    size_t length = 0;
  };
  std::vector<Change> changes_;
  std::string changeBytes_;

  ScreenGrid grid_;
  unsigned char attribute_ = 0x07;
  // The console driver's own intensity: only its sequences change it, as on the PC, where
  // the text-screen services' colour does not reach the driver's state.
  bool bold_ = false;
  int windowTop_ = 1, windowBottom_ = 23;
  int savedRow_ = 1, savedColumn_ = 1;
  std::string pending_;  // an escape sequence split across writes
  bool atLineStart_ = true;
  RipState ripState_ = RipState::kText;
  int ripBackslashes_ = 0;  // backslashes just before the current byte of a RIP line

  void Queue(Change change, std::string_view bytes = {});
  void Settle() const;
  void Apply();
  void ApplyChange(const Change& change, std::string_view bytes);
  void SetWindowNow(int top, int bottom);
  void MoveCursorNow(int row, int column);
  void SetColourNow(int foreground, int background);
  void ClearWindowNow();
  void ClearAllNow();
  void PutCellNow(int row, int column, unsigned char character, unsigned char attribute);
  void PutCellsNow(int row, int column, std::string_view characters, unsigned char attribute);
  void WriteNow(std::string_view bytes);
  void WriteByte(unsigned char c);
  void WriteText(unsigned char c);
  void WriteRip(unsigned char c);
  size_t SkipRipText(std::string_view bytes, size_t at);
  size_t NextRipLine(std::string_view bytes, size_t end);
  size_t WriteRun(std::string_view bytes, size_t at);
  size_t WriteWholeCsi(std::string_view bytes, size_t at);
  bool EndRipLine();
  void WriteEscape(unsigned char c);
  void PutChar(unsigned char c);
  void LineFeed();
  void ScrollWindow();
  void FillCells(int row, int firstColumn, int lastColumn);
  void FillSpan(int firstRow, int firstColumn, int lastRow, int lastColumn);
  void ApplySgr(std::string_view params);
  void ApplyCsi(std::string_view params, char final);
};

// console_render.cpp: the grid drawn on a terminal.
// Turns an old grid and a new one into the bytes that bring a terminal from the first
// to the second: the PC character set as UTF-8, PC colours as SGR. An empty old grid
// pointer means the terminal is in an unknown state: everything is drawn. `rows` and
// `columns` are the terminal's size: nothing is written past it, since a smaller terminal
// would wrap the cells or pile the rows below its bottom onto its last row.
std::string RenderScreenDiff(const ScreenGrid* old, const ScreenGrid& now, int rows = kScreenRows,
                             int columns = kScreenColumns);

// pc_charset.cpp: the PC character set.
// UTF-8 text of one PC character set (code page 437) character.
std::string_view PcCharacterUtf8(unsigned char c);

// key_decoder.cpp: the keys of a terminal keyboard.
// Decodes bytes from a terminal keyboard (xterm, the Linux console, tmux/screen, rxvt)
// into PC keys: one character each, or NUL + scan code for arrows, Home, F1-F10 and
// Alt-letters; UTF-8 characters become their PC character when it has one. Bytes that
// may begin an unfinished sequence stay in the decoder until more arrive or Flush is
// called (the platform calls it after a quiet gap): a lone ESC is then the Esc key, a
// cut-off sequence the keys as typed. Unknown sequences are dropped whole.
class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  bool HasKey() const;
  std::string NextKey();  // "" when none
  void Flush();           // an incomplete sequence is taken as what it is
 private:
  std::string pending_;           // bytes that may begin an unfinished sequence
  std::deque<std::string> keys_;  // decoded keys, each 1 or 2 bytes
  bool skippingCsi_ = false;      // inside an overlong sequence being dropped
  void Decode(bool flush);
  std::size_t SkipOverlong(std::string_view bytes);
};
