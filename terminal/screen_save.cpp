// The copy of the local text screen that chat and shell put back afterwards.
#include "terminal/screen_save.h"

#include "platform/platform.h"

void SaveLocalScreen(ScreenBuffer& buffer) {
  buffer = Os().Screen().Grid().cells;
}

void RestoreLocalRows(const ScreenBuffer& buffer) {
  ConsoleScreen& screen = Os().Screen();
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell& cell = buffer[static_cast<size_t>((row - 1) * 80 + column - 1)];
      screen.PutCell(row, column, cell.character, cell.attribute);
    }
  }
}
