/*
 * Paints a button in layers and works out the area that a click on it covers. DrawButton fills the
 * face, adds the bevel, groove and recess frame the style's flags ask for, and draws the label
 * last so that nothing hides it. The helpers share the raster's pen and set its colour before they
 * draw, so DrawButton saves pen and fill first and puts them back at the end.
 */
#include "rip/buttons.h"

#include <algorithm>
#include <cctype>

namespace rip {

namespace {

void Span(Raster& raster, Point a, Point b, uint8_t colour) {
  raster.pen.colour = colour;
  raster.Line(a, b);
}

// Bevel rings outside the face: light from above-left, shadow below-right, and the corner
// colour on the diagonals where they meet. The terminal leaves the outermost shadow row
// below the face undrawn between the corners; buttons look the same here.
void DrawBevel(Raster& raster, const ButtonStyle& style, Rect r, uint8_t light, uint8_t shadow) {
  for (int i = 1; i <= style.bevel; i++) {
    Rect ring = {r.x0 - i, r.y0 - i, r.x1 + i, r.y1 + i};
    Span(raster, {ring.x0, ring.y0}, {ring.x1, ring.y0}, light);
    Span(raster, {ring.x0, ring.y0}, {ring.x0, ring.y1}, light);
    if (i < style.bevel) Span(raster, {ring.x0, ring.y1}, {ring.x1, ring.y1}, shadow);
    Span(raster, {ring.x1, ring.y0 + 1}, {ring.x1, ring.y1 - 1}, shadow);
    // The corner pixels come after the edges, which run through them and would paint over the
    // corner colour.
    for (Point corner : {Point{ring.x0, ring.y0}, Point{ring.x1, ring.y0}, Point{ring.x0, ring.y1},
                         Point{ring.x1, ring.y1}}) {
      raster.PutPixel(corner, style.corner);
    }
  }
}

// A groove just inside the face: a shadow line with a light line beside it.
void DrawChisel(Raster& raster, Rect r, uint8_t light, uint8_t shadow) {
  Rect inner = {r.x0 + 3, r.y0 + 2, r.x1 - 3, r.y1 - 2};
  Rect outer = {inner.x0 + 1, inner.y0 + 1, inner.x1 + 1, inner.y1 + 1};
  raster.pen.colour = light;
  // The light rectangle is the inner one moved a pixel right and down, so the two cross; the
  // shadow is drawn second and wins where they do.
  raster.Rectangle(outer);
  raster.pen.colour = shadow;
  raster.Rectangle(inner);
}

Point LabelOrigin(const ButtonStyle& style, Rect r, int width, int height) {
  int cx = (r.x0 + r.x1 + 2 - width) / 2;
  int cy = (style.flags & kCentreVertically) ? (r.y0 + r.y1 + 3 - height) / 2 : r.y0;
  // Labels beside the face start two pixels clear of the bevel.
  int gap = style.bevel + 2;
  switch (style.place) {
    case LabelPlace::kAbove:
      return {cx, r.y0 - gap - height};
    case LabelPlace::kLeft:
      return {r.x0 - gap - width, cy};
    case LabelPlace::kRight:
      return {r.x1 + gap + 1, cy};
    case LabelPlace::kBelow:
      return {cx, r.y1 + gap + 1};
    case LabelPlace::kCentre:
      break;
  }
  // A face spanning x 10 to 50 with a label 16 wide gives (10 + 50 + 2 - 16) / 2 = 23.
  return {cx, cy};
}

int LabelHeight(const TextStyle& text) {
  return text.font == 0 ? 8 * std::clamp(text.size, 1, 10) : 24;
}

void DrawLabel(Raster& raster, const ButtonStyle& style, const Button& button,
               const TextStyle& text) {
  if (button.label.empty()) return;
  int width = TextWidth(button.label, text), height = LabelHeight(text);
  Point at = LabelOrigin(style, button.area, width, height);
  if (style.flags & kShadowedLabel) {
    raster.pen.colour = style.shadowColour;
    DrawText(raster, {at.x + 1, at.y + 1}, button.label, text);
  }
  raster.pen.colour = style.labelColour;
  DrawText(raster, at, button.label, text);
  if (!(style.flags & kUnderlineHotkey) || button.hotkey == 0) return;
  for (size_t i = 0; i < button.label.size(); i++) {
    if (std::toupper(static_cast<unsigned char>(button.label[i])) != std::toupper(button.hotkey))
      continue;
    // The widths of the text before and through the matched letter give the ends of its underline;
    // the first match wins, whatever its case.
    int x0 = at.x + TextWidth(button.label.substr(0, i), text);
    int x1 = at.x + TextWidth(button.label.substr(0, i + 1), text) - 1;
    Span(raster, {x0, at.y + height + 1}, {x1, at.y + height + 1}, style.underline);
    return;
  }
}

}  // namespace

Rect DrawButton(Raster& raster, const ButtonStyle& style, const Button& button,
                const TextStyle& text) {
  Pen saved = raster.pen;
  Fill savedFill = raster.fill;
  // A fresh pen keeps a pattern, thickness or XOR mode set by earlier commands out of the button.
  raster.pen = Pen{};
  // The face stops one pixel short of the far corner, which the bevel's shadow takes.
  Rect r = button.area;
  if (style.width > 0 && style.height > 0)
    r = {r.x0, r.y0, r.x0 + style.width, r.y0 + style.height};
  // A style width of 80 at x0 = 10 first gives x1 = 90, then 89, which is 80 columns.
  r = {r.x0, r.y0, std::max(r.x0, r.x1 - 1), std::max(r.y0, r.y1 - 1)};
  bool sunken = style.flags & kSunken;
  uint8_t light = sunken ? style.dark : style.bright, shadow = sunken ? style.bright : style.dark;
  raster.fill = Fill{kSolidFill, style.surface};
  raster.Bar(r);
  Rect clickable = r;
  if ((style.flags & kBevelled) && style.bevel > 0) {
    DrawBevel(raster, style, r, light, shadow);
    clickable = {r.x0 - style.bevel, r.y0 - style.bevel, r.x1 + style.bevel, r.y1 + style.bevel};
  }
  if (style.flags & kChisel) DrawChisel(raster, r, light, shadow);
  if (style.flags & kRecessed) {
    raster.pen.colour = 0;
    // The recess frame lies one pixel outside the clickable area and is not part of the returned
    // rectangle.
    raster.Rectangle({clickable.x0 - 1, clickable.y0 - 1, clickable.x1 + 1, clickable.y1 + 1});
  }
  DrawLabel(raster, style, Button{r, button.hotkey, button.label}, text);
  raster.pen = saved;
  raster.fill = savedFill;
  return clickable;
}

}  // namespace rip
