// Graphics text: the 8x8 bitmap style and the stroked styles, in the pen's colour over a
// transparent background.
#pragma once

#include <string_view>

#include "rip/raster.h"

namespace rip {

struct TextStyle {
  int font = 0;  // 0 the bitmap font, 1..10 the stroked ones
  bool vertical = false;
  int size = 1;  // 1..10
};

// Draws `text` with its top-left corner at `at` (bottom-left when vertical: it runs
// upward) and returns how far the text position moves along the text.
int DrawText(Raster& raster, Point at, std::string_view text, const TextStyle& style);
int TextWidth(std::string_view text, const TextStyle& style);

}  // namespace rip
