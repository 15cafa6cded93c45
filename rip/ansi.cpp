/*
 * Turns a byte stream into character cells drawn straight into the frame; no text buffer is kept,
 * so scrolling and erasing work on pixels. Put is a small state machine: printable bytes go to
 * Print, control bytes move the cursor or clear, and ESC [ gathers params_ until a final byte
 * hands them to RunSequence. Cursor positions count from zero inside window_, and the colours in
 * force are read each time a cell is drawn. Line feeds at the bottom only raise pendingScroll_, so
 * ApplyScroll has to run before pixels, colours or the window change.
 */
#include "rip/ansi.h"

#include <algorithm>
#include <cstdlib>

#include "rip/font_8x8.h"

namespace rip {

namespace {

// ANSI colour numbers to PC palette slots (ANSI counts red before blue).
constexpr uint8_t kAnsiToSlot[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Bounds params_ on endless input: a parameter byte arriving after 64 are held ends the sequence,
// and what follows is treated as text.
constexpr size_t kMaxSequence = 64;

struct CellSize {
  int width;
  int height;
};
constexpr CellSize kCellSizes[5] = {{8, 8}, {7, 8}, {8, 14}, {7, 14}, {16, 14}};

// In a 14-row cell the 8x8 glyph's body is stretched over rows 2 to 10 and its descender
// row sits below, where a 14-row font has them.
constexpr int kTallRows[14] = {-1, -1, 0, 1, 1, 2, 3, 4, 4, 5, 6, 7, -1, -1};

// The glyph row shown on a cell's pixel row (-1 for none). Line-drawing and block
// characters stretch over the whole cell so that they still join their neighbours.
int GlyphRow(uint8_t c, int pixelRow, int cellHeight) {
  if (cellHeight == 8) return pixelRow;
  // In a 14-row cell, pixel row 7 shows glyph row 7 * 8 / 14 = 4 and row 13 shows row 7, so no row
  // is left blank.
  if (c >= 0xB0 && c <= 0xDF) return pixelRow * 8 / cellHeight;
  return kTallRows[pixelRow];
}

}  // namespace

// Draws nothing and leaves ripOff_ as it was; scrolling still owed is dropped, not carried out.
void TextScreen::Reset() {
  pendingScroll_ = 0;
  window_ = TextWindow{};
  col_ = row_ = savedCol_ = savedRow_ = 0;
  fg_ = 7;
  bg_ = 0;
  bold_ = reverse_ = false;
  state_ = State::kText;
}

void TextScreen::SetWindow(int col0, int row0, int col1, int row1, bool wrap, int sizeCode) {
  // Scrolling still owed belongs to the old window's place and cell size, so it is done before
  // window_ is replaced.
  ApplyScroll();
  CellSize cell = kCellSizes[std::clamp(sizeCode, 0, 4)];
  TextWindow w;
  // Judged on the corners as given, since clamping could turn others into zeros.
  w.hidden = col0 == 0 && row0 == 0 && col1 == 0 && row1 == 0;
  w.cellWidth = cell.width;
  w.cellHeight = cell.height;
  int maxCol = kWidth / cell.width - 1, maxRow = kHeight / cell.height - 1;
  w.col0 = std::clamp(col0, 0, maxCol);
  w.row0 = std::clamp(row0, 0, maxRow);
  // The far corner never falls before the near one, so Columns() and Rows() are at least 1 and the
  // cursor clamps stay valid.
  w.col1 = std::clamp(col1, w.col0, maxCol);
  w.row1 = std::clamp(row1, w.row0, maxRow);
  w.wrap = wrap;
  window_ = w;
  col_ = row_ = 0;
}

uint8_t TextScreen::Foreground() const {
  uint8_t fg = kAnsiToSlot[fg_] | (bold_ ? 8 : 0);
  // Bold follows the foreground colour when reversed: bold red on black (1 and 0) gives slot 12 on
  // 0, reversed slot 0 on 12.
  return reverse_ ? kAnsiToSlot[bg_] : fg;
}

uint8_t TextScreen::Background() const {
  return reverse_ ? kAnsiToSlot[fg_] | (bold_ ? 8 : 0) : kAnsiToSlot[bg_];
}

void TextScreen::DrawCell(int col, int row, uint8_t c) {
  const TextWindow& w = window_;
  int x0 = (w.col0 + col) * w.cellWidth, y0 = (w.row0 + row) * w.cellHeight;
  uint8_t fg = Foreground(), bg = Background();
  for (int py = 0; py < w.cellHeight && y0 + py < kHeight; py++) {
    int glyphRow = GlyphRow(c, py, w.cellHeight);
    uint8_t bits = glyphRow < 0 ? 0 : kFont8x8[c][glyphRow];
    for (int px = 0; px < w.cellWidth && x0 + px < kWidth; px++) {
      // A 16-pixel cell shows each glyph column twice; a 7-pixel cell leaves out the rightmost
      // one.
      int bit = w.cellWidth == 16 ? px / 2 : px;
      frame_.At(x0 + px, y0 + py) = (bits >> (7 - bit)) & 1 ? fg : bg;
    }
  }
}

void TextScreen::FillCells(int colA, int colB, int row) {
  for (int col = std::max(colA, 0); col <= std::min(colB, window_.Columns() - 1); col++)
    DrawCell(col, row, ' ');
}

// Moves the window's pixels up by `rows` cells and blanks the rows that come in.
void TextScreen::Scroll(int rows) {
  const TextWindow& w = window_;
  rows = std::min(rows, w.Rows());
  int x0 = w.col0 * w.cellWidth, width = std::min(w.Columns() * w.cellWidth, kWidth - x0);
  int y0 = w.row0 * w.cellHeight, y1 = std::min((w.row1 + 1) * w.cellHeight, kHeight);
  int shift = rows * w.cellHeight;
  // Going from top to bottom reads each source row before it is overwritten. When the whole window
  // scrolls, nothing is copied and the fill below blanks it all.
  for (int y = y0; y + shift < y1; y++)
    std::copy_n(&frame_.At(x0, y + shift), width, &frame_.At(x0, y));
  for (int row = w.Rows() - rows; row < w.Rows(); row++) FillCells(0, w.Columns() - 1, row);
}

void TextScreen::ApplyScroll() {
  int rows = pendingScroll_;
  pendingScroll_ = 0;
  if (rows > 0) Scroll(rows);
}

// Line feeds at the bottom row are gathered and scrolled at once before anything is drawn,
// so a run of them costs one move of the window.
void TextScreen::LineFeed() {
  if (row_ < window_.Rows() - 1) {
    row_++;
  } else {
    // Capped at the window's height, as scrolling further would only blank it again.
    pendingScroll_ = std::min(pendingScroll_ + 1, window_.Rows());
  }
}

void TextScreen::Print(uint8_t c) {
  // After the last column col_ rests one past the edge, and the wrap waits for the next character.
  // Filling the bottom right cell therefore does not scroll by itself.
  if (col_ >= window_.Columns()) {
    if (!window_.wrap) return;
    col_ = 0;
    LineFeed();
  }
  // Comes after the wrap, whose line feed may just have added a row to scroll.
  ApplyScroll();
  DrawCell(col_++, row_, c);
}

void TextScreen::Clear() {
  pendingScroll_ = 0;
  for (int row = 0; row < window_.Rows(); row++) FillCells(0, window_.Columns() - 1, row);
  col_ = row_ = 0;
}

void TextScreen::GoTo(int col, int row) {
  col_ = std::clamp(col, 0, window_.Columns() - 1);
  row_ = std::clamp(row, 0, window_.Rows() - 1);
}

void TextScreen::EraseToLineEnd() {
  ApplyScroll();
  FillCells(col_, window_.Columns() - 1, row_);
}

void TextScreen::Put(uint8_t byte) {
  // ESC still gets through when hidden, so sequences are followed to their end and can still
  // switch ripOff_.
  if (window_.hidden && state_ == State::kText && byte != 0x1B) return;
  switch (state_) {
    case State::kText:
      break;
    case State::kEscape:
      // Any byte but '[' after ESC is swallowed and text resumes.
      state_ = byte == '[' ? State::kSequence : State::kText;
      params_.clear();
      return;
    case State::kSequence:
      if ((byte >= '0' && byte <= '?') && params_.size() < kMaxSequence) {
        // Digits, ';' and '?' are among the bytes kept here; Param sorts them out later.
        params_ += char(byte);
      } else if (byte == '!' || (byte >= 0x40 && byte <= 0x7E)) {
        state_ = State::kText;
        RunSequence(char(byte));
      } else if (byte < 0x20 || params_.size() >= kMaxSequence) {
        state_ = State::kText;
      }
      return;
  }
  switch (byte) {
    case 0x1B:
      state_ = State::kEscape;
      break;
    case '\r':
      col_ = 0;
      break;
    case '\n':
      LineFeed();
      break;
    case '\b':
      col_ = std::max(col_ - 1, 0);
      break;
    case '\t':
      // Moves to the next multiple of 8 without drawing: column 5 goes to 8, and in 80 columns 77
      // stops at 79.
      col_ = std::min((col_ / 8 + 1) * 8, window_.Columns() - 1);
      break;
    case '\f':
      Clear();
      break;
    default:
      if (byte >= 0x20) Print(byte);
  }
}

// Field i counts from zero. With "5;;7", field 0 is 5, field 1 is empty and gives the fallback,
// field 2 is 7; a field such as "?25" also gives the fallback.
int TextScreen::Param(size_t i, int fallback) const {
  size_t start = 0;
  for (size_t n = 0; n < i; n++) {
    start = params_.find(';', start);
    if (start == std::string::npos) return fallback;
    start++;
  }
  size_t end = params_.find(';', start);
  std::string field =
      params_.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return fallback;
  // Cutting to five digits keeps atoi from overflowing: "123456" is read as 12345 and capped at
  // 9999.
  return std::min(std::atoi(field.substr(0, 5).c_str()), 9999);
}

void TextScreen::SetAttributes() {
  ApplyScroll();  // the rows scrolled in take the background they were fed under
  // Empty parameters still count as one field, read as 0, so a bare ESC [ m restores the defaults.
  size_t count = std::count(params_.begin(), params_.end(), ';') + 1;
  for (size_t i = 0; i < count; i++) {
    int p = Param(i, 0);
    if (p == 0) {
      fg_ = 7, bg_ = 0, bold_ = reverse_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 2 || p == 22) {
      bold_ = false;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p >= 30 && p <= 37) {
      fg_ = p - 30;
    } else if (p == 39) {
      fg_ = 7;
    } else if (p >= 40 && p <= 47) {
      bg_ = p - 40;
    } else if (p == 49) {
      bg_ = 0;
    }
  }
}

void TextScreen::EraseInDisplay(int mode) {
  ApplyScroll();
  if (mode == 2) {
    Clear();
    return;
  }
  for (int row = 0; row < window_.Rows(); row++) {
    if (mode == 0 && row > row_) FillCells(0, window_.Columns() - 1, row);
    if (mode == 1 && row < row_) FillCells(0, window_.Columns() - 1, row);
  }
  // The loop took the whole rows below (mode 0) or above (mode 1); the cursor's own row is erased
  // only in part.
  EraseInLine(mode);
}

void TextScreen::EraseInLine(int mode) {
  ApplyScroll();
  if (mode == 0) FillCells(col_, window_.Columns() - 1, row_);
  if (mode == 1) FillCells(0, col_, row_);
  if (mode == 2) FillCells(0, window_.Columns() - 1, row_);
}

void TextScreen::RunSequence(char final) {
  switch (final) {
    case 'H':
    case 'f':
      // The row comes first and both count from 1: ESC [ 5;10 H becomes GoTo(9, 4). A 0 turns into
      // -1, which GoTo clamps to 0.
      GoTo(Param(1, 1) - 1, Param(0, 1) - 1);
      break;
    case 'A':
      // A count of 0 moves one cell, like a missing one.
      GoTo(col_, row_ - std::max(Param(0, 1), 1));
      break;
    case 'B':
      GoTo(col_, row_ + std::max(Param(0, 1), 1));
      break;
    case 'C':
      GoTo(col_ + std::max(Param(0, 1), 1), row_);
      break;
    case 'D':
      GoTo(col_ - std::max(Param(0, 1), 1), row_);
      break;
    case 'J':
      EraseInDisplay(Param(0, 0));
      break;
    case 'K':
      EraseInLine(Param(0, 0));
      break;
    case 'm':
      SetAttributes();
      break;
    case 's':
      savedCol_ = col_, savedRow_ = row_;
      break;
    case 'u':
      // The window may have shrunk since the save; GoTo clamps the position into it.
      GoTo(savedCol_, savedRow_);
      break;
    case '!':
      if (Param(0, 0) == 1) ripOff_ = true;
      if (Param(0, 0) == 2) ripOff_ = false;
      break;
    default:
      break;  // queries and modes change nothing on the screen
  }
}

}  // namespace rip
