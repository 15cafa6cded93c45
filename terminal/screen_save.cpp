// The copy of the local text screen that chat and shell put back afterwards.
#include "terminal/screen_save.h"

#include "platform/platform.h"

void SaveLocalScreen(ScreenBuffer& buffer) {
  const ScreenGrid& grid = Os().Screen().Grid();
  for (size_t i = 0; i < buffer.size(); ++i) {
    const ScreenCell& cell = grid.cells[i];
    buffer[i] = static_cast<uint16_t>(cell.character | cell.attribute << 8);
  }
}

void RestoreLocalRows(const ScreenBuffer& buffer) {
  ConsoleScreen& screen = Os().Screen();
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) {
      uint16_t cell = buffer[static_cast<size_t>((row - 1) * 80 + column - 1)];
      screen.PutCell(row, column, static_cast<unsigned char>(cell & 0xFF),
                     static_cast<unsigned char>(cell >> 8));
    }
  }
}
