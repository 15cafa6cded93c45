// The CP437 8x8 bitmap font: graphics text of style 0 and the text window's characters.
#pragma once

#include <cstdint>

extern const uint8_t kFont8x8[256][8];
