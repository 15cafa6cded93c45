#include "rip/frame.h"

namespace rip {

Palette DefaultPalette() {
  return {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
}

uint32_t MasterRgb(uint8_t master) {
  // Each master bit pair is one gun: the high-intensity bit adds 0xAA, the low one 0x55.
  auto gun = [master](int strong, int weak) -> uint32_t {
    return ((master >> strong) & 1) * 0xAA + ((master >> weak) & 1) * 0x55;
  };
  return gun(2, 5) << 16 | gun(1, 4) << 8 | gun(0, 3);
}

}  // namespace rip
