#include "rip/text.h"

#include <algorithm>

#include "base/rounding.h"
#include "rip/font_8x8.h"
#include "rip/stroke_fonts.h"

namespace rip {

namespace {

// The stroked fonts' magnification per size 1..10; size 4 draws a font at its own scale.
constexpr double kStrokeSizes[11] = {1, 0.6, 2.0 / 3, 0.75, 1, 4.0 / 3, 5.0 / 3, 2, 2.5, 3, 4};
// Pixels per Hershey unit at size 4, and where the glyph's origin sits below the text top:
// a capital then spans rows 10 to 31 of the triplex cell.
constexpr double kSmallFontScale = 0.4;
constexpr int kOriginBelowTop = 22;

int Clamp(int v, int lo, int hi) {
  return std::max(lo, std::min(v, hi));
}

double StrokeScale(const TextStyle& style) {
  return kStrokeSizes[Clamp(style.size, 1, 10)] * (style.font == 2 ? kSmallFontScale : 1.0);
}

const char* StrokeGlyph(const TextStyle& style, unsigned char c) {
  if (c < 32 || c > 126) c = '?';
  return kStrokeGlyphText + kStrokeGlyphStart[Clamp(style.font, 1, kStrokeFontCount) - 1][c - 32];
}

int StrokeAdvance(const TextStyle& style, unsigned char c) {
  const char* g = StrokeGlyph(style, c);
  return int(RoundHalfAway((g[1] - g[0]) * StrokeScale(style)));
}

// Text-relative coordinates (along, down) to the viewport's.
Point Place(Point at, const TextStyle& style, int along, int down) {
  return style.vertical ? Point{at.x + down, at.y - along} : Point{at.x + along, at.y + down};
}

int DrawBitmapChar(Raster& raster, Point at, const TextStyle& style, int along, unsigned char c) {
  int size = Clamp(style.size, 1, 10);
  for (int row = 0; row < 8; row++) {
    for (int col = 0; col < 8; col++) {
      if (!((kFont8x8[c][row] >> (7 - col)) & 1)) continue;
      for (int i = 0; i < size * size; i++) {
        int a = along + col * size + i % size, d = row * size + i / size;
        raster.PutPixel(Place(at, style, style.vertical ? a + 1 : a, d), raster.pen.colour);
      }
    }
  }
  return 8 * size;
}

int DrawStrokeChar(Raster& raster, Point at, const TextStyle& style, int along, unsigned char c) {
  const char* g = StrokeGlyph(style, c);
  double scale = StrokeScale(style);
  int left = g[0] - 'R';
  auto point = [&](const char* p) {
    return Place(at, style, along + int(RoundHalfAway((p[0] - 'R' - left) * scale)),
                 int(RoundHalfAway((p[1] - 'R' + kOriginBelowTop) * scale)));
  };
  bool penDown = false;
  Point last;
  for (const char* p = g + 2; p[0] && p[1]; p += 2) {
    if (p[0] == ' ' && p[1] == 'R') {
      penDown = false;
      continue;
    }
    Point next = point(p);
    if (penDown) raster.Line(last, next);
    last = next;
    penDown = true;
  }
  return StrokeAdvance(style, c);
}

}  // namespace

int TextWidth(std::string_view text, const TextStyle& style) {
  if (style.font == 0) return int(text.size()) * 8 * Clamp(style.size, 1, 10);
  int width = 0;
  for (unsigned char c : text) width += StrokeAdvance(style, c);
  return width;
}

int DrawText(Raster& raster, Point at, std::string_view text, const TextStyle& style) {
  // Text ignores the line style: glyphs are drawn with a solid one-pixel pen.
  Pen saved = raster.pen;
  raster.pen.pattern = 0xFFFF;
  raster.pen.thickness = 1;
  int along = 0;
  for (unsigned char c : text) {
    // Past the screen's far edge nothing more can show.
    if (along > kWidth + kHeight + (style.vertical ? at.y : -at.x)) break;
    along += style.font == 0 ? DrawBitmapChar(raster, at, style, along, c)
                             : DrawStrokeChar(raster, at, style, along, c);
  }
  raster.pen = saved;
  return along;
}

}  // namespace rip
