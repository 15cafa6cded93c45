#include "console/console_screen.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr unsigned char kEsc = 27;
// Longest parameter text kept for one control sequence; longer ones are still consumed
// to their final byte but never acted on.
constexpr std::size_t kMaxSequence = 64;

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) as PC colours.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Clamp(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

// The numbers of a sequence's parameter text, held without an allocation: a kept text has
// fewer fields than bytes.
struct Params {
  std::array<int, kMaxSequence> values{};
  std::size_t count = 1;
  int operator[](std::size_t index) const { return values[index]; }
};

// Semicolon-separated numbers; an empty field is 0. False when the text
// holds anything else (a private form such as "?25").
bool ParseParams(std::string_view text, Params& params) {
  if (text.size() >= kMaxSequence) return false;  // never kept: too long to be meant
  for (char c : text) {
    int& value = params.values[params.count - 1];
    if (c == ';') {
      ++params.count;
    } else if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 9999);
    } else {
      return false;
    }
  }
  return true;
}

// A count or position parameter: missing or 0 means 1, as the console driver reads it.
int CountParam(const Params& params, std::size_t index) {
  return index < params.count && params[index] > 0 ? params[index] : 1;
}

}  // namespace

ConsoleScreen::ConsoleScreen() {
  Reset();
}

void ConsoleScreen::Reset() {
  changes_.clear();
  changeBytes_.clear();
  grid_ = ScreenGrid{};
  attribute_ = 0x07;
  bold_ = false;
  windowTop_ = 1;
  windowBottom_ = 23;
  savedRow_ = savedColumn_ = 1;
  pending_.clear();
  atLineStart_ = true;
  ripState_ = RipState::kText;
  ripBackslashes_ = 0;
}

namespace {

// Changes waiting beyond these are applied at once: what is queued stays small however
// much is drawn before the door next waits, and a picture's screen work is done between
// its writes (held whole for the wait, it kept a pty caller's last bytes waiting on it).
constexpr size_t kQueuedChanges = 512;
constexpr size_t kQueuedBytes = 16 * 1024;
constexpr size_t kKeptRoom = 16 * 1024;

}  // namespace

void ConsoleScreen::SetWindow(int top, int bottom) {
  Queue({.op = Op::kWindow, .a = top, .b = bottom});
}
void ConsoleScreen::MoveCursor(int row, int column) {
  Queue({.op = Op::kMove, .a = row, .b = column});
}
void ConsoleScreen::ShowCursor(bool visible) {
  Queue({.op = Op::kShowCursor, .a = visible});
}
void ConsoleScreen::SetColour(int foreground, int background) {
  Queue({.op = Op::kColour, .a = foreground, .b = background});
}
void ConsoleScreen::SetAttribute(unsigned char attribute) {
  Queue({.op = Op::kAttribute, .attribute = attribute});
}
void ConsoleScreen::ClearWindow() {
  Queue({.op = Op::kClearWindow});
}
void ConsoleScreen::ClearAll() {
  Queue({.op = Op::kClearAll});
}
void ConsoleScreen::PutCell(int row, int column, unsigned char character, unsigned char attribute) {
  Queue({.op = Op::kCell, .a = row, .b = column, .character = character, .attribute = attribute});
}
void ConsoleScreen::PutCells(int row, int column, std::string_view characters,
                             unsigned char attribute) {
  Queue({.op = Op::kCells, .a = row, .b = column, .attribute = attribute}, characters);
}
void ConsoleScreen::Write(std::string_view bytes) {
  if (!bytes.empty()) Queue({.op = Op::kWrite}, bytes);
}

void ConsoleScreen::Queue(Change change, std::string_view bytes) {
  change.length = bytes.size();
  changeBytes_.append(bytes);
  changes_.push_back(change);
  if (changes_.size() >= kQueuedChanges || changeBytes_.size() >= kQueuedBytes) Apply();
}

// Looking at the screen is not changing it: the queue is only brought in first.
void ConsoleScreen::Settle() const {
  if (!changes_.empty()) const_cast<ConsoleScreen*>(this)->Apply();
}

void ConsoleScreen::Apply() {
  size_t offset = 0;
  for (const Change& change : changes_) {
    std::string_view bytes(changeBytes_.data() + offset, change.length);
    offset += change.length;
    ApplyChange(change, bytes);
  }
  changes_.clear();
  changeBytes_.clear();
  // A picture's worth of room is not kept for the menus that follow.
  if (changeBytes_.capacity() > kKeptRoom) changeBytes_.shrink_to_fit();
}

void ConsoleScreen::ApplyChange(const Change& change, std::string_view bytes) {
  switch (change.op) {
    case Op::kWindow:
      return SetWindowNow(change.a, change.b);
    case Op::kMove:
      return MoveCursorNow(change.a, change.b);
    case Op::kShowCursor:
      grid_.cursorVisible = change.a != 0;
      return;
    case Op::kColour:
      return SetColourNow(change.a, change.b);
    case Op::kAttribute:
      attribute_ = change.attribute;
      return;
    case Op::kClearWindow:
      return ClearWindowNow();
    case Op::kClearAll:
      return ClearAllNow();
    case Op::kCell:
      return PutCellNow(change.a, change.b, change.character, change.attribute);
    case Op::kCells:
      return PutCellsNow(change.a, change.b, bytes, change.attribute);
    case Op::kWrite:
      return WriteNow(bytes);
  }
}

void ConsoleScreen::SetWindowNow(int top, int bottom) {
  top = Clamp(top, 1, kScreenRows);
  bottom = Clamp(bottom, 1, kScreenRows);
  if (bottom < top) std::swap(top, bottom);
  windowTop_ = top;
  windowBottom_ = bottom;
}

void ConsoleScreen::MoveCursorNow(int row, int column) {
  grid_.cursorRow = Clamp(row, 1, kScreenRows);
  grid_.cursorColumn = Clamp(column, 1, kScreenColumns);
}

void ConsoleScreen::SetColourNow(int foreground, int background) {
  int blink = (foreground & 16) ? 0x80 : 0;
  attribute_ = static_cast<unsigned char>(blink | (background & 7) << 4 | (foreground & 15));
}

// Rows follow each other in the grid, so a span of cells across rows is one run.
void ConsoleScreen::FillSpan(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  if (firstColumn > lastColumn && firstRow == lastRow) return;
  ScreenCell* first = &grid_.At(firstRow, firstColumn);
  auto count = static_cast<size_t>(&grid_.At(lastRow, lastColumn) + 1 - first);
  // A few cells one by one, then copies of what is filled, which go in wide moves.
  size_t done = std::min<size_t>(count, 16);
  std::fill_n(first, done, ScreenCell{' ', attribute_});
  while (done < count) {
    size_t take = std::min(done, count - done);
    std::copy_n(first, take, first + done);
    done += take;
  }
}

void ConsoleScreen::FillCells(int row, int firstColumn, int lastColumn) {
  FillSpan(row, firstColumn, row, lastColumn);
}

void ConsoleScreen::ClearWindowNow() {
  FillSpan(windowTop_, 1, windowBottom_, kScreenColumns);
  MoveCursorNow(windowTop_, 1);
}

void ConsoleScreen::ClearAllNow() {
  FillSpan(1, 1, kScreenRows, kScreenColumns);
  MoveCursorNow(1, 1);
}

void ConsoleScreen::PutCellNow(int row, int column, unsigned char character,
                               unsigned char attribute) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  grid_.At(row, column) = ScreenCell{character, attribute};
}

void ConsoleScreen::PutCellsNow(int row, int column, std::string_view characters,
                                unsigned char attribute) {
  if (row < 1 || row > kScreenRows || column > kScreenColumns) return;
  int first = std::max(column, 1);
  int last = static_cast<int>(
      std::min<int64_t>(kScreenColumns, column + static_cast<int64_t>(characters.size()) - 1));
  for (int at = first; at <= last; ++at) {
    grid_.At(row, at) = ScreenCell{static_cast<unsigned char>(characters[at - column]), attribute};
  }
}

void ConsoleScreen::WriteNow(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    // Most of a picture is RIP command text, which draws nothing: it is passed over to
    // its line end in one go instead of byte by byte. Plain text and whole sequences
    // are taken in runs too; the rest goes byte by byte.
    while (ripState_ == RipState::kCommand && at < bytes.size()) {
      size_t end = SkipRipText(bytes, at);
      at = NextRipLine(bytes, end);
      if (at == end) break;
    }
    if (ripState_ == RipState::kText && pending_.empty()) at = WriteRun(bytes, at);
    if (at < bytes.size()) WriteByte(static_cast<unsigned char>(bytes[at++]));
  }
}

// Characters and control sequences that lie whole in `bytes`, from `at` on, up to the
// first byte that needs the byte-by-byte path (a control byte, a '!' that may start a
// RIP line, a sequence cut off by the end of the bytes). Returns where it stopped.
size_t ConsoleScreen::WriteRun(std::string_view bytes, size_t at) {
  while (at < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[at]);
    if (c == kEsc) {
      size_t next = WriteWholeCsi(bytes, at);
      if (next == at) return at;
      at = next;
    } else if (c >= 0x20 && !(c == '!' && atLineStart_)) {
      PutChar(c);
      ++at;
    } else {
      return at;
    }
    atLineStart_ = false;
  }
  return at;
}

// ESC [ parameters final, all in `bytes` from `at`: acted on as WriteEscape would, and
// the position after it returned; `at` itself when the sequence is anything else.
size_t ConsoleScreen::WriteWholeCsi(std::string_view bytes, size_t at) {
  if (at + 1 >= bytes.size() || bytes[at + 1] != '[') return at;
  size_t first = at + 2;
  size_t end = first;
  while (end < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[end]);
    if (c < 0x20) return at;  // breaks the sequence off: the byte path knows how
    if (c > 0x3F || c == '!') break;
    ++end;
  }
  if (end == bytes.size()) return at;
  // Parameters past what a kept sequence holds are consumed, never acted on.
  if (end - first <= kMaxSequence - 2) ApplyCsi(bytes.substr(first, end - first), bytes[end]);
  return end + 1;
}

// Up to the next CR or LF of a RIP command line only the backslashes just before it
// matter (see WriteRip). Returns where that line end is (or the end of the bytes).
size_t ConsoleScreen::SkipRipText(std::string_view bytes, size_t at) {
  const char* start = bytes.data() + at;
  size_t length = bytes.size() - at;
  const void* cr = std::memchr(start, '\r', length);
  if (cr != nullptr) length = static_cast<size_t>(static_cast<const char*>(cr) - start);
  const void* lf = std::memchr(start, '\n', length);
  if (lf != nullptr) length = static_cast<size_t>(static_cast<const char*>(lf) - start);
  size_t end = at + length;
  size_t run = 0;
  while (run < end - at && bytes[end - run - 1] == '\\') ++run;
  ripBackslashes_ =
      run == end - at ? ripBackslashes_ + static_cast<int>(run) : static_cast<int>(run);
  return end;
}

// A RIP line that ends where the next begins ("\r\n!|" or "\n!|") leaves the console
// as it found it: in a command line, at a line start, no backslash counted. Returns where
// the next line's command text starts, or `end` when the line end needs the byte path.
size_t ConsoleScreen::NextRipLine(std::string_view bytes, size_t end) {
  if (ripBackslashes_ % 2 == 1) return end;  // continued, not ended
  std::string_view rest = bytes.substr(end);
  size_t skip = rest.starts_with("\r\n!|") ? 4 : rest.starts_with("\n!|") ? 3 : 0;
  if (skip != 0) ripBackslashes_ = 0;
  return end + skip;
}

void ConsoleScreen::WriteByte(unsigned char c) {
  if (!pending_.empty()) {
    WriteEscape(c);
    return;
  }
  switch (ripState_) {
    case RipState::kCommand:
    case RipState::kCommandCr:
      WriteRip(c);
      return;
    case RipState::kBang:
      ripState_ = RipState::kText;
      if (c == '|') {
        ripState_ = RipState::kCommand;
        ripBackslashes_ = 0;
        return;
      }
      // A line that merely starts with '!' is text: the held '!' is drawn after all.
      PutChar('!');
      atLineStart_ = false;
      break;
    case RipState::kText:
      break;
  }
  WriteText(c);
}

void ConsoleScreen::WriteText(unsigned char c) {
  if (c == '!' && atLineStart_) {
    ripState_ = RipState::kBang;  // held until the next byte tells whether RIP follows
    return;
  }
  switch (c) {
    case 0:
    case 7:
    case 11:
    case 12:
      return;  // nothing drawn, and the line start is kept
    case kEsc:
      pending_.assign(1, static_cast<char>(kEsc));
      atLineStart_ = false;
      return;
    case '\r':
      grid_.cursorColumn = 1;
      atLineStart_ = true;
      return;
    case '\n':
      LineFeed();
      atLineStart_ = true;
      return;
    case '\b':
      grid_.cursorColumn = std::max(1, grid_.cursorColumn - 1);
      break;
    case '\t':
      grid_.cursorColumn = std::min(kScreenColumns, (grid_.cursorColumn - 1) / 8 * 8 + 9);
      break;
    default:
      PutChar(c);
      break;
  }
  atLineStart_ = false;
}

// A RIP command line runs to its line end; an odd number of backslashes just before the
// line end escapes it, so the command continues on the next line.
void ConsoleScreen::WriteRip(unsigned char c) {
  if (ripState_ == RipState::kCommandCr) {
    bool ended = EndRipLine();
    if (c == '\n') return;
    // A bare CR ended (or continued) the line: the byte belongs to what follows.
    if (ended) {
      WriteByte(c);
    } else {
      WriteRip(c);
    }
    return;
  }
  if (c == '\\') {
    ++ripBackslashes_;
  } else if (c == '\r') {
    ripState_ = RipState::kCommandCr;
  } else if (c == '\n') {
    EndRipLine();
  } else {
    ripBackslashes_ = 0;
  }
}

bool ConsoleScreen::EndRipLine() {
  bool continues = ripBackslashes_ % 2 == 1;
  ripBackslashes_ = 0;
  if (continues) {
    ripState_ = RipState::kCommand;
    return false;
  }
  ripState_ = RipState::kText;
  atLineStart_ = true;
  return true;
}

void ConsoleScreen::WriteEscape(unsigned char c) {
  if (c == kEsc) {
    pending_.assign(1, static_cast<char>(kEsc));  // a new sequence replaces a broken one
    return;
  }
  if (c < 0x20) {
    // A control byte inside a sequence breaks it off and takes effect itself, so a
    // garbled sequence cannot swallow the line end that follows.
    pending_.clear();
    WriteByte(c);
    return;
  }
  if (pending_.size() == 1 && c == '[') {
    pending_.push_back('[');
    return;
  }
  bool csi = pending_.size() > 1 && pending_[1] == '[';
  if (!csi) {
    // ESC, optional intermediates (as in ESC ( B), final: nothing the console acts on.
    if (c <= 0x2F && pending_.size() < kMaxSequence) {
      pending_.push_back(static_cast<char>(c));
    } else if (c > 0x2F) {
      pending_.clear();
    }
    return;
  }
  // Parameters and intermediates; '!' ends a sequence of its own (the RIP query ESC [ !
  // has no final byte after it).
  if ((c >= 0x20 && c <= 0x3F) && c != '!') {
    if (pending_.size() < kMaxSequence) {
      pending_.push_back(static_cast<char>(c));
    } else {
      pending_[2] = '?';  // too long to be meant: consume it, act on nothing
    }
    return;
  }
  std::string params = pending_.substr(2);
  pending_.clear();
  ApplyCsi(params, static_cast<char>(c));
}

void ConsoleScreen::ApplyCsi(std::string_view params, char final) {
  if (final == 'm') {
    ApplySgr(params);
    return;
  }
  Params values;
  if (!ParseParams(params, values)) return;
  int& row = grid_.cursorRow;
  int& column = grid_.cursorColumn;
  switch (final) {
    case 'H':
    case 'f':
      MoveCursorNow(CountParam(values, 0), CountParam(values, 1));
      break;
    case 'A':
      MoveCursorNow(row - CountParam(values, 0), column);
      break;
    case 'B':
      MoveCursorNow(row + CountParam(values, 0), column);
      break;
    case 'C':
      MoveCursorNow(row, column + CountParam(values, 0));
      break;
    case 'D':
      MoveCursorNow(row, column - CountParam(values, 0));
      break;
    case 's':
      savedRow_ = row;
      savedColumn_ = column;
      break;
    case 'u':
      MoveCursorNow(savedRow_, savedColumn_);
      break;
    case 'J':
      if (values[0] == 2) ClearWindowNow();
      break;
    case 'K':
      if (values[0] == 0) FillCells(row, column, kScreenColumns);
      if (values[0] == 1) FillCells(row, 1, column);
      if (values[0] == 2) FillCells(row, 1, kScreenColumns);
      break;
    default:
      break;  // anything else is swallowed
  }
}

// SGR works on the current attribute, so colours set through the text-screen services
// and colours set by sequences combine; only the intensity is the driver's own state.
void ConsoleScreen::ApplySgr(std::string_view params) {
  Params values;
  if (!ParseParams(params, values)) return;
  int foreground = attribute_ & 15;
  int background = attribute_ >> 4 & 7;
  bool blink = (attribute_ & 0x80) != 0;
  for (std::size_t i = 0; i < values.count; ++i) {
    int value = values[i];
    if (value == 0) {
      foreground = 7;
      background = 0;
      blink = false;
      bold_ = false;
    } else if (value == 1) {
      foreground |= 8;
      bold_ = true;
    } else if (value == 5) {
      blink = true;
    } else if (value == 22) {
      foreground &= 7;
      bold_ = false;
    } else if (value == 25) {
      blink = false;
    } else if (value >= 30 && value <= 37) {
      foreground = (bold_ ? 8 : 0) | kAnsiToPc[value - 30];
    } else if (value >= 40 && value <= 47) {
      background = kAnsiToPc[value - 40];
    }
  }
  attribute_ = static_cast<unsigned char>((blink ? 0x80 : 0) | background << 4 | foreground);
}

void ConsoleScreen::PutChar(unsigned char c) {
  grid_.At(grid_.cursorRow, grid_.cursorColumn) = ScreenCell{c, attribute_};
  if (grid_.cursorColumn < kScreenColumns) {
    ++grid_.cursorColumn;
    return;
  }
  grid_.cursorColumn = 1;
  LineFeed();
}

// The window scrolls only when the cursor is on its bottom row; below the window (the
// status rows) the cursor stops at the last row instead of scrolling the whole screen.
void ConsoleScreen::LineFeed() {
  if (grid_.cursorRow == windowBottom_) {
    ScrollWindow();
  } else if (grid_.cursorRow < kScreenRows) {
    ++grid_.cursorRow;
  }
}

void ConsoleScreen::ScrollWindow() {
  if (windowTop_ < windowBottom_) {
    std::copy(&grid_.At(windowTop_ + 1, 1), &grid_.At(windowBottom_, kScreenColumns) + 1,
              &grid_.At(windowTop_, 1));
  }
  FillCells(windowBottom_, 1, kScreenColumns);
}

std::string ConsoleScreen::RowText(int row) const {
  if (row < 1 || row > kScreenRows) return "";
  Settle();
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(grid_.At(row, column).character));
  }
  std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string ConsoleScreen::Dump(int firstRow, int lastRow) const {
  std::string text;
  for (int row = std::max(firstRow, 1); row <= std::min(lastRow, kScreenRows); ++row) {
    if (row > std::max(firstRow, 1)) text.push_back('\n');
    text += RowText(row);
  }
  return text;
}
