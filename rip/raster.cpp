/*
 * Draws lines, curves and filled shapes into the frame's palette slots, clipped to the viewport.
 * Coordinates count from the viewport's top-left corner, and Plot and FillSpan add that origin as
 * they clip. Outlines reach the frame through Plot with the pen's colour and write mode, filled
 * areas through FillSpan with the fill pattern. Ellipses and pies share one quadrant outline, so
 * their fill and their edge agree. SetViewport decides whether anything is drawn at all.
 */
#include "rip/raster.h"

#include <algorithm>
#include <cstdlib>

#include "base/rounding.h"
#include "rip/trigonometry.h"

namespace rip {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The first quadrant of an ellipse's outline by the midpoint method, from (0, ry) to
// (rx, 0): every pixel once, none missing at the steep or the flat end.
std::vector<Point> QuadrantOutline(int rx, int ry) {
  std::vector<Point> out;
  // A zero radius flattens the ellipse to a straight run of pixels, which the loops below are not
  // made for.
  if (rx <= 0 || ry <= 0) {
    for (int i = 0; i <= std::max(rx, ry); i++) out.push_back(rx <= 0 ? Point{0, i} : Point{i, 0});
    return out;
  }
  double a2 = double(rx) * rx, b2 = double(ry) * ry;
  int x = 0, y = ry;
  // The sign of d tells whether the midpoint between the two candidate pixels is inside the
  // ellipse; inside means y stays. Radii of 2 start at 4 - 8 + 1 = -3 and give (0,2), (1,2),
  // (2,1), (2,0).
  double d = b2 - a2 * ry + a2 / 4;
  while (b2 * x < a2 * y) {
    out.push_back({x, y});
    x++;
    if (d < 0) {
      d += b2 * (2 * x + 1);
    } else {
      y--;
      d += b2 * (2 * x + 1) - 2 * a2 * y;
    }
  }
  // From here y moves on each step instead of x, so d is worked out afresh for the midpoint
  // between the next row's two candidates.
  d = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
  while (y >= 0) {
    out.push_back({x, y});
    y--;
    if (d > 0) {
      d += a2 * (1 - 2 * y);
    } else {
      x++;
      d += b2 * 2 * x + a2 * (1 - 2 * y);
    }
  }
  return out;
}

// The widest outline x on each row 0..ry of the first quadrant.
std::vector<int> HalfWidths(int rx, int ry) {
  std::vector<int> widths(std::max(ry, 0) + 1, 0);
  // The flat top puts several pixels on one row, and the largest x is kept: radii of 2 give widths
  // 2, 2, 1 for rows 0 to 2.
  for (Point p : QuadrantOutline(rx, ry)) widths[p.y] = std::max(widths[p.y], p.x);
  return widths;
}

double AngleOf(int dx, int dy, int rx, int ry) {
  // Dividing by the radii gives the angle that EllipsePoint uses, so arcs end where a pie's
  // straight sides meet them. Rows count downwards, hence the minus: a point straight above the
  // centre is at 90 degrees.
  double a = ArcTangent2(-double(dy) / std::max(ry, 1), double(dx) / std::max(rx, 1)) * 180 / kPi;
  return a < 0 ? a + 360 : a;
}

// Whether `angle` lies on the arc from `start` counter-clockwise to `end`.
bool OnArc(double angle, int start, int end) {
  double span = DegreesModulo(double(end - start) + 720);
  // Angles a full turn apart mean the whole ellipse, while equal angles leave a span of 0, a
  // single spot.
  if (end != start && span == 0) span = 360;
  double from = DegreesModulo(angle - start + 720);
  // Half a degree of slack at both ends keeps the end pixels, whose angles seldom match whole
  // degrees; 359.5 and up lies just before the start.
  return from <= span + 0.5 || from >= 359.5;
}

}  // namespace

Point EllipsePoint(Point centre, int degrees, int rx, int ry) {
  double a = degrees * kPi / 180;
  return {centre.x + int(RoundHalfAway(rx * Cosine(a))),
          centre.y - int(RoundHalfAway(ry * Sine(a)))};
}

void Raster::SetViewport(Rect area) {
  // Four zeros turn drawing off. This looks at the values as sent, because clamping could turn
  // another rectangle into four zeros.
  enabled_ = !(area.x0 == 0 && area.y0 == 0 && area.x1 == 0 && area.y1 == 0);
  viewport_ = {std::clamp(area.x0, 0, kWidth - 1), std::clamp(area.y0, 0, kHeight - 1),
               std::clamp(area.x1, 0, kWidth - 1), std::clamp(area.y1, 0, kHeight - 1)};
  if (viewport_.x1 < viewport_.x0 || viewport_.y1 < viewport_.y0) enabled_ = false;
}

bool Raster::Visible(int x, int y) const {
  return enabled_ && viewport_.Contains(x + viewport_.x0, y + viewport_.y0);
}

void Raster::Plot(int x, int y, uint8_t colour, WriteMode mode) {
  if (!Visible(x, y)) return;
  uint8_t& pixel = frame_.At(x + viewport_.x0, y + viewport_.y0);
  // The mask keeps the result a valid palette slot. Under XOR, plotting the same pixel twice
  // restores it.
  pixel = (mode == WriteMode::kXor ? pixel ^ colour : colour) & 15;
}

void Raster::PutPixel(Point p, uint8_t colour) {
  Plot(p.x, p.y, colour, pen.mode);
}

uint8_t Raster::GetPixel(Point p) const {
  return Visible(p.x, p.y) ? frame_.At(p.x + viewport_.x0, p.y + viewport_.y0) : 0;
}

// One row of the fill, its pattern fixed to the screen so that neighbouring shapes join.
// Fills are never XORed. Clipped once and written straight: screens are mostly fills.
void Raster::FillSpan(int y, int xa, int xb) {
  if (xa > xb) std::swap(xa, xb);
  int sy = y + viewport_.y0;
  int sa = std::max(xa + viewport_.x0, viewport_.x0),
      sb = std::min(xb + viewport_.x0, viewport_.x1);
  if (!enabled_ || sy < viewport_.y0 || sy > viewport_.y1 || sa > sb) return;
  uint8_t row = fill.rows[sy & 7];
  // The pointer is to screen column 0, so sa and sb index it directly; sy was checked against the
  // viewport just above.
  uint8_t* out = &frame_.At(0, sy);
  if (row == 0xFF || row == 0) {
    std::fill(out + sa, out + sb + 1, row ? fill.colour : 0);
    return;
  }
  // Clear bits paint slot 0 instead of leaving the pixel alone. Column 10 tests bit 7 - (10 & 7) =
  // 5.
  for (int sx = sa; sx <= sb; sx++) out[sx] = (row >> (7 - (sx & 7))) & 1 ? fill.colour : 0;
}

void Raster::ThinLine(Point a, Point b, int& step) {
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  bool flat = dx >= -dy;
  for (;;) {
    // The caller holds step, and it advances on undrawn pixels too, so the gaps keep their length.
    if ((pen.pattern >> (15 - (step++ & 15))) & 1) {
      // Thickness 3 plots offsets -1 to 1 across the line's main direction, and thickness 1 just
      // the pixel itself.
      for (int t = -(pen.thickness / 2); t <= pen.thickness / 2; t++) {
        Plot(a.x + (flat ? 0 : t), a.y + (flat ? t : 0), pen.colour, pen.mode);
      }
    }
    if (a.x == b.x && a.y == b.y) break;
    // Both tests use the error from before this step, so x and y can move together. From (0,0) to
    // (3,1) this gives (0,0), (1,0), (2,1), (3,1).
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      a.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      a.y += sy;
    }
  }
}

void Raster::Line(Point a, Point b) {
  int step = 0;
  ThinLine(a, b, step);
}

void Raster::Rectangle(Rect r) {
  Polyline({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}, true);
}

void Raster::Bar(Rect r) {
  for (int y = std::min(r.y0, r.y1); y <= std::max(r.y0, r.y1); y++) FillSpan(y, r.x0, r.x1);
}

void Raster::Polyline(const std::vector<Point>& points, bool closed) {
  for (size_t i = 0; i + 1 < points.size(); i++) Line(points[i], points[i + 1]);
  // With two points the closing line would retrace the first, which XOR would undo.
  if (closed && points.size() > 2) Line(points.back(), points.front());
}

// Even-odd scan conversion through pixel rows; the outline drawn after it covers the edges.
void Raster::FillPolygon(const std::vector<Point>& points) {
  if (points.size() < 2) return;
  auto [low, high] =
      std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.y < b.y; });
  std::vector<int> crossings;
  // Rows outside the screen are skipped early to save work; FillSpan does the exact clipping.
  for (int y = std::max(low->y, -viewport_.y0); y <= std::min(high->y, kHeight); y++) {
    crossings.clear();
    for (size_t i = 0; i < points.size(); i++) {
      Point a = points[i], b = points[(i + 1) % points.size()];
      // An edge owns its top row but not its bottom one, so a corner shared by two edges is not
      // counted twice and the crossings pair up. Skipping level edges also avoids dividing by
      // zero.
      if (a.y == b.y || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
      crossings.push_back(int(RoundHalfAway(a.x + double(y - a.y) * (b.x - a.x) / (b.y - a.y))));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
      FillSpan(y, crossings[i], crossings[i + 1]);
  }
  Polyline(points, true);
}

void Raster::ArcOutline(Point c, int start, int end, int rx, int ry) {
  bool whole = std::abs(end - start) >= 360 || (start % 360 == 0 && end % 360 == 0 && end != start);
  for (Point q : QuadrantOutline(rx, ry)) {
    const Point mirrored[4] = {{q.x, -q.y}, {-q.x, -q.y}, {-q.x, q.y}, {q.x, q.y}};
    for (int i = 0; i < 4; i++) {
      Point m = mirrored[i];
      // The axis pixels belong to one quadrant only, so XOR does not undo them.
      if ((m.x == 0 && i % 2 == 1) || (m.y == 0 && i >= 2)) continue;
      if (whole || OnArc(AngleOf(m.x, m.y, rx, ry), start, end)) {
        Plot(c.x + m.x, c.y + m.y, pen.colour, pen.mode);
      }
    }
  }
}

void Raster::Arc(Point c, int start, int end, int rx, int ry) {
  if (rx < 0 || ry < 0) return;
  ArcOutline(c, start, end, rx, ry);
  if (pen.thickness > 1) {
    ArcOutline(c, start, end, rx + 1, ry + 1);
    // A thick arc is three outlines, and the inner one is left out when its radius would be
    // negative.
    if (rx > 0 && ry > 0) ArcOutline(c, start, end, rx - 1, ry - 1);
  }
}

void Raster::FillEllipse(Point c, int rx, int ry) {
  if (rx < 0 || ry < 0) return;
  std::vector<int> widths = HalfWidths(rx, ry);
  for (int y = -ry; y <= ry; y++)
    FillSpan(c.y + y, c.x - widths[std::abs(y)], c.x + widths[std::abs(y)]);
  Arc(c, 0, 360, rx, ry);
}

void Raster::PieSlice(Point c, int start, int end, int rx, int ry) {
  if (rx < 0 || ry < 0) return;
  std::vector<int> widths = HalfWidths(rx, ry);
  // Only the part inside the viewport is tested pixel by pixel.
  int width = viewport_.x1 - viewport_.x0, height = viewport_.y1 - viewport_.y0;
  for (int y = std::max(-ry, -c.y); y <= std::min(ry, height - c.y); y++) {
    int half = widths[std::abs(y)];
    for (int x = std::max(-half, -c.x); x <= std::min(half, width - c.x); x++) {
      // The centre has no angle of its own and is taken in regardless. Pixels are filled singly
      // because a slice can cover two separate parts of a row.
      if ((x == 0 && y == 0) || OnArc(AngleOf(x, y, rx, ry), start, end))
        FillSpan(c.y + y, c.x + x, c.x + x);
    }
  }
  Arc(c, start, end, rx, ry);
  Line(c, EllipsePoint(c, start, rx, ry));
  Line(c, EllipsePoint(c, end, rx, ry));
}

void Raster::Bezier(const std::array<Point, 4>& k, int segments) {
  // At least one segment is needed for the division below; a single one gives a straight line.
  segments = std::clamp(segments, 1, 4096);
  Point last = k[0];
  for (int i = 1; i <= segments; i++) {
    double t = double(i) / segments, u = 1 - t;
    // The weights add up to 1. At the last step u is 0, so the curve ends exactly on the fourth
    // point.
    double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    double x = 0, y = 0;
    for (int j = 0; j < 4; j++) {
      x += w[j] * k[j].x;
      y += w[j] * k[j].y;
    }
    Point next = {int(RoundHalfAway(x)), int(RoundHalfAway(y))};
    Line(last, next);
    last = next;
  }
}

// The region of pixels joined to the seed that are not the border colour, filled with the
// fill; a pattern may paint the border colour, so what was reached is kept apart.
void Raster::FloodFill(Point seed, uint8_t border) {
  if (!Visible(seed.x, seed.y) || GetPixel(seed) == border) return;
  int w = viewport_.x1 - viewport_.x0 + 1, h = viewport_.y1 - viewport_.y0 + 1;
  std::vector<bool> reached(size_t(w) * h, false);
  std::vector<Point> stack = {seed};
  auto open = [&](int x, int y) {
    // The bounds come first because they guard the index into reached.
    return x >= 0 && y >= 0 && x < w && y < h && !reached[size_t(y) * w + x] &&
           GetPixel({x, y}) != border;
  };
  while (!stack.empty()) {
    Point p = stack.back();
    stack.pop_back();
    // A pixel can be pushed from several neighbours, so it is tested again when it comes off the
    // stack.
    if (!open(p.x, p.y)) continue;
    int xa = p.x, xb = p.x;
    while (open(xa - 1, p.y)) xa--;
    while (open(xb + 1, p.y)) xb++;
    for (int x = xa; x <= xb; x++) {
      reached[size_t(p.y) * w + x] = true;
      if (open(x, p.y - 1)) stack.push_back({x, p.y - 1});
      if (open(x, p.y + 1)) stack.push_back({x, p.y + 1});
    }
  }
  // Painting waits until the search is over, since GetPixel must see the original colours during
  // it.
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      if (reached[size_t(y) * w + x]) FillSpan(y, x, x);
    }
  }
}

void Raster::Clear() {
  if (!enabled_) return;
  for (int y = viewport_.y0; y <= viewport_.y1; y++) {
    // Clears to slot 0, whatever the fill and pen are.
    std::fill_n(&frame_.At(viewport_.x0, y), viewport_.x1 - viewport_.x0 + 1, 0);
  }
}

}  // namespace rip
