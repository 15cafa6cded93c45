// The picture a RIP terminal shows: 640x350 pixels, each one of 16 palette slots, and the
// palette that maps each slot to one of the 64 EGA master colours.
#pragma once

#include <array>
#include <cstdint>

namespace rip {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr int kSlots = 16;

using Palette = std::array<uint8_t, kSlots>;

// The slots' masters after a reset: the 16 colours of a PC screen.
Palette DefaultPalette();
// A master colour (0..63) as 0xRRGGBB.
uint32_t MasterRgb(uint8_t master);

struct Point {
  int x = 0;
  int y = 0;
};

// A rectangle whose corners are both inside it.
struct Rect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

constexpr Rect kScreen = {0, 0, kWidth - 1, kHeight - 1};

struct Frame {
  std::array<uint8_t, kWidth * kHeight> pixels{};
  Palette palette = DefaultPalette();

  uint8_t At(int x, int y) const { return pixels[y * kWidth + x]; }
  uint8_t& At(int x, int y) { return pixels[y * kWidth + x]; }
  uint32_t Rgb(int x, int y) const { return MasterRgb(palette[At(x, y)]); }
};

}  // namespace rip
