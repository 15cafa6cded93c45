// The text window: plain text and ANSI sequences drawn as opaque CP437 character cells
// over the graphics, with a cursor, colours and scrolling inside the window.
#pragma once

#include <cstdint>
#include <string>

#include "rip/frame.h"

namespace rip {

struct TextWindow {
  int col0 = 0;
  int row0 = 0;
  int col1 = 79;
  int row1 = 42;
  bool wrap = true;
  int cellWidth = 8;
  int cellHeight = 8;
  bool hidden = false;  // text for a hidden window is dropped

  int Columns() const { return col1 - col0 + 1; }
  int Rows() const { return row1 - row0 + 1; }
};

class TextScreen {
 public:
  explicit TextScreen(Frame& frame) : frame_(frame) {}

  // The window a reset leaves: the whole screen in 8x8 cells, cursor home, default colours.
  void Reset();
  // Cell-size codes 0..4: 8x8, 7x8, 8x14, 7x14, 16x14. All-zero corners hide the window.
  void SetWindow(int col0, int row0, int col1, int row1, bool wrap, int sizeCode);
  void Put(uint8_t byte);  // one byte of text or of an ANSI sequence
  void Clear();            // the whole window to the background colour, cursor home
  void GoTo(int col, int row);
  void EraseToLineEnd();
  // Scrolls the window for the line feeds still gathered (see LineFeed); drawing over
  // the window's pixels from outside must come after it.
  void ApplyScroll();
  bool InSequence() const { return state_ != State::kText; }
  // Whether ESC [ 1 ! turned RIP commands off (ESC [ 2 ! turns them on again).
  bool RipOff() const { return ripOff_; }

 private:
  enum class State { kText, kEscape, kSequence };

  void Print(uint8_t c);
  void DrawCell(int col, int row, uint8_t c);
  void FillCells(int colA, int colB, int row);
  void LineFeed();
  void Scroll(int rows);
  void RunSequence(char final);
  void SetAttributes();
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  int Param(size_t i, int fallback) const;
  uint8_t Foreground() const;
  uint8_t Background() const;

  Frame& frame_;
  TextWindow window_;
  int col_ = 0;
  int row_ = 0;
  int savedCol_ = 0;
  int savedRow_ = 0;
  int pendingScroll_ = 0;
  int fg_ = 7;  // ANSI colour numbers 0..7
  int bg_ = 0;
  bool bold_ = false;
  bool reverse_ = false;
  bool ripOff_ = false;
  State state_ = State::kText;
  std::string params_;
};

}  // namespace rip
