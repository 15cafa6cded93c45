// The renderer's own sine, cosine, arc tangent and turn remainder against the C library's:
// where they differ at all, never by a pixel of an arc.
#include "rip/trigonometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/rounding.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool SameDouble(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Arc ends are whole degrees, 0 to 1295 in a RIP command (twice that either way here),
// and radii up to 1295. Where the C library's result is not the nearest double it differs
// from ours in the last bit, and no radius places the arc's end on another pixel for it.
TEST(TrigonometryTest, SineAndCosineOfWholeDegreesPlaceArcEndsAsTheLibrarys) {
  auto samePixels = [](double ours, double theirs) {
    if (ours == theirs) return true;
    if (std::nextafter(ours, theirs) != theirs) return false;
    for (int radius = 0; radius <= 1400; ++radius) {
      if (RoundHalfAway(radius * ours) != std::lround(radius * theirs)) return false;
    }
    return true;
  };
  for (int degrees = -2590; degrees <= 2590; ++degrees) {
    double a = degrees * kPi / 180;
    ASSERT_TRUE(samePixels(rip::Sine(a), std::sin(a))) << degrees;
    ASSERT_TRUE(samePixels(rip::Cosine(a), std::cos(a))) << degrees;
  }
}

// Zeros and the axes, where atan2's result depends on the signs alone.
TEST(TrigonometryTest, ArcTangentOnTheAxesKeepsAtan2sSigns) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.25, -3.0};
  for (double y : values) {
    for (double x : values) {
      EXPECT_TRUE(SameDouble(rip::ArcTangent2(y, x), std::atan2(y, x))) << y << ", " << x;
    }
  }
  EXPECT_TRUE(std::isnan(rip::ArcTangent2(std::nan(""), 1.0)));
}

// An arc takes a pixel by its angle against half degrees past whole-degree ends. At every
// pixel of every ellipse up to 60 by 60 the angle is atan2's, or differs in its last bit
// where no half degree is near enough for that to change a pixel.
TEST(TrigonometryTest, ArcTangentDecidesEveryArcPixelAsAtan2) {
  long differing = 0, pixels = 0;
  for (int rx = 1; rx <= 60; ++rx) {
    for (int ry = 1; ry <= 60; ++ry) {
      for (int x = -rx - 1; x <= rx + 1; ++x) {
        for (int y = -ry - 1; y <= ry + 1; ++y) {
          double py = -double(y) / ry, px = double(x) / rx;
          double ours = rip::ArcTangent2(py, px) * 180 / kPi;
          double theirs = std::atan2(py, px) * 180 / kPi;
          ++pixels;
          if (ours == theirs) continue;
          ++differing;
          ASSERT_LE(std::fabs(ours - theirs), 4e-14 * std::fabs(theirs)) << x << ", " << y;
          double half = std::floor(theirs) + 0.5;
          ASSERT_GT(std::fabs(theirs - half), 1e-9) << x << ", " << y;
        }
      }
    }
  }
  EXPECT_LT(differing, pixels / 500);
}

TEST(TrigonometryTest, DegreesModuloIsFmodExactly) {
  const double values[] = {
      0.0,     -0.0,     359.99999999999994, 360.0, 720.0, -720.0, -575.0, 1079.5, 1e-300,
      -1e-300, 2015.125, 719.9999999999999};
  for (double value : values) {
    EXPECT_TRUE(SameDouble(rip::DegreesModulo(value), std::fmod(value, 360))) << value;
  }
  // Angles as the arcs make them: atan2's degrees less a whole-degree start, plus two turns.
  for (int start = -1295; start <= 1295; start += 7) {
    for (int step = 0; step < 720; ++step) {
      double value =
          std::atan2(std::sin(step * 0.5), std::cos(step * 0.5)) * 180 / kPi + 360 - start + 720;
      ASSERT_TRUE(SameDouble(rip::DegreesModulo(value), std::fmod(value, 360))) << value;
    }
  }
}

}  // namespace
