// Drawing on the frame as a RIP terminal's graphics layer does: every coordinate is
// relative to the viewport and clipped to it; lines use the pen, filled areas the fill.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rip/frame.h"

namespace rip {

enum class WriteMode { kCopy, kXor };

struct Pen {
  uint8_t colour = 15;
  uint16_t pattern = 0xFFFF;  // one bit per pixel along a line, most significant first
  int thickness = 1;          // 1 or 3
  WriteMode mode = WriteMode::kCopy;
};

// Fill pattern rows, bit 7 the left pixel; clear bits paint colour 0.
using FillPattern = std::array<uint8_t, 8>;
constexpr FillPattern kSolidFill = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Fill {
  FillPattern rows = kSolidFill;
  uint8_t colour = 15;
};

class Raster {
 public:
  explicit Raster(Frame& frame) : frame_(frame) {}

  Pen pen;
  Fill fill;

  void SetViewport(Rect area);
  Rect Viewport() const { return viewport_; }
  bool Enabled() const { return enabled_; }

  void PutPixel(Point p, uint8_t colour);  // in the pen's write mode
  uint8_t GetPixel(Point p) const;         // 0 outside the viewport
  void Line(Point a, Point b);
  void Rectangle(Rect r);
  void Bar(Rect r);
  void Polyline(const std::vector<Point>& points, bool closed);
  void FillPolygon(const std::vector<Point>& points);
  // Angles in degrees, 0 at three o'clock, counter-clockwise; end below start wraps.
  void Arc(Point centre, int start, int end, int rx, int ry);
  void FillEllipse(Point centre, int rx, int ry);
  void PieSlice(Point centre, int start, int end, int rx, int ry);
  void Bezier(const std::array<Point, 4>& control, int segments);
  void FloodFill(Point seed, uint8_t border);
  void Clear();  // the viewport to colour 0

 private:
  bool Visible(int x, int y) const;
  void Plot(int x, int y, uint8_t colour, WriteMode mode);
  void FillSpan(int y, int xa, int xb);
  void ThinLine(Point a, Point b, int& step);
  void ArcOutline(Point centre, int start, int end, int rx, int ry);

  Frame& frame_;
  Rect viewport_ = kScreen;
  bool enabled_ = true;
};

// Where an ellipse's outline crosses a parametric angle (degrees).
Point EllipsePoint(Point centre, int degrees, int rx, int ry);

}  // namespace rip
