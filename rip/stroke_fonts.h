// The stroked text styles 1 to 10, as Hershey glyph strings (see stroke_fonts.cpp).
#pragma once

constexpr int kStrokeFontCount = 10;
extern const char* const kStrokeGlyphs[kStrokeFontCount][95];
