#include <string>

#include "platform/console_screen.h"

namespace {

// PC colour numbers to ANSI colour numbers (the mapping is its own inverse).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string SgrFor(unsigned char attribute) {
  std::string sgr = "\x1b[0";
  if (attribute & 0x08) sgr += ";1";
  if (attribute & 0x80) sgr += ";5";
  sgr += ";3" + std::to_string(kPcToAnsi[attribute & 7]);
  sgr += ";4" + std::to_string(kPcToAnsi[attribute >> 4 & 7]);
  return sgr + "m";
}

// What the renderer knows about the terminal while it writes. After a cell in column
// 80 the terminal's cursor waits in the margin (or has wrapped, without auto-margin),
// so the column is marked unknown and the next cell is always reached by a move.
struct TerminalPen {
  int row = 0, column = 0;  // 0: unknown
  int attribute = -1;       // -1: unknown
};

void DrawCell(std::string& out, TerminalPen& pen, const ScreenGrid& grid, int row, int column) {
  const ScreenCell& cell = grid.At(row, column);
  if (pen.row != row || pen.column != column) out += MoveTo(row, column);
  if (pen.attribute != cell.attribute) out += SgrFor(cell.attribute);
  out += PcCharacterUtf8(cell.character);
  pen.row = row;
  pen.column = column < kScreenColumns ? column + 1 : 0;
  pen.attribute = cell.attribute;
}

void PlaceCursor(std::string& out, const ScreenGrid& grid) {
  out += MoveTo(grid.cursorRow, grid.cursorColumn);
  out += grid.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
}

}  // namespace

std::string RenderScreenDiff(const ScreenGrid* old, const ScreenGrid& now) {
  std::string out;
  TerminalPen pen;
  if (old == nullptr) {
    // Unknown terminal state: home, a known colour, then every cell.
    out += "\x1b[H";
    out += SgrFor(now.At(1, 1).attribute);
    pen = TerminalPen{1, 1, now.At(1, 1).attribute};
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (old != nullptr && old->At(row, column) == now.At(row, column)) continue;
      DrawCell(out, pen, now, row, column);
    }
  }
  PlaceCursor(out, now);
  return out;
}
