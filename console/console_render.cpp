#include <algorithm>
#include <string>

#include "console/console_screen.h"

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

// The part of the model the terminal can show.
struct Visible {
  int rows, columns;
  bool Holds(int row, int column) const { return row <= rows && column <= columns; }
};

// What the renderer knows about the terminal while it writes. After a cell in the last
// column it draws, the terminal's cursor waits in the margin (or has wrapped, without
// auto-margin), so the column is marked unknown and the next cell is reached by a move.
struct TerminalPen {
  int row = 0, column = 0;  // 0: unknown
  int attribute = -1;       // -1: unknown
};

void DrawCell(std::string& out, TerminalPen& pen, const ScreenGrid& grid, const Visible& visible,
              int row, int column) {
  const ScreenCell& cell = grid.At(row, column);
  if (pen.row != row || pen.column != column) out += MoveTo(row, column);
  if (pen.attribute != cell.attribute) out += SgrFor(cell.attribute);
  out += PcCharacterUtf8(cell.character);
  pen.row = row;
  pen.column = column < visible.columns ? column + 1 : 0;
  pen.attribute = cell.attribute;
}

// A cursor beyond the terminal's edge is hidden: on the nearest cell it would mark a
// place where the door's cursor is not.
void PlaceCursor(std::string& out, const ScreenGrid& grid, const Visible& visible) {
  bool inside = visible.Holds(grid.cursorRow, grid.cursorColumn);
  out +=
      MoveTo(std::min(grid.cursorRow, visible.rows), std::min(grid.cursorColumn, visible.columns));
  out += grid.cursorVisible && inside ? "\x1b[?25h" : "\x1b[?25l";
}

}  // namespace

std::string RenderScreenDiff(const ScreenGrid* old, const ScreenGrid& now, int rows, int columns) {
  // A size the terminal did not tell is taken as the model's own.
  Visible visible{rows > 0 ? std::min(rows, kScreenRows) : kScreenRows,
                  columns > 0 ? std::min(columns, kScreenColumns) : kScreenColumns};
  std::string out;
  TerminalPen pen;
  if (old == nullptr) {
    // Unknown terminal state: home, a known colour, then every cell.
    out += "\x1b[H";
    out += SgrFor(now.At(1, 1).attribute);
    pen = TerminalPen{1, 1, now.At(1, 1).attribute};
  }
  for (int row = 1; row <= visible.rows; ++row) {
    for (int column = 1; column <= visible.columns; ++column) {
      if (old != nullptr && old->At(row, column) == now.At(row, column)) continue;
      DrawCell(out, pen, now, visible, row, column);
    }
  }
  PlaceCursor(out, now, visible);
  return out;
}
