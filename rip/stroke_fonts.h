// The stroked text styles 1 to 10, as Hershey glyph strings (see stroke_fonts.cpp).
#pragma once

#include <cstdint>

constexpr int kStrokeFontCount = 10;
// Every glyph, each ended by a NUL; a glyph of a font starts at its offset in the table.
extern const char kStrokeGlyphText[];
extern const uint16_t kStrokeGlyphStart[kStrokeFontCount][95];
