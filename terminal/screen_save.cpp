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
