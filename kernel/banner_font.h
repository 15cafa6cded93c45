// The banner font of the error screen.
#pragma once

#include <cstdint>

// The 8x8 glyph of a character: 8 rows, top first, most significant bit leftmost.
const uint8_t* BannerGlyph(unsigned char c);
