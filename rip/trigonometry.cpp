#include "rip/trigonometry.h"

#include <array>
#include <cmath>

#include "base/rounding.h"

namespace rip {

namespace {

using Wide = long double;

// pi/2 in three parts, the first two of 33 significant bits: k times either is exact for
// any quadrant count k an angle of whole degrees has, so the reduction loses nothing.
constexpr Wide kHalfPi1 = 0x1.921fb544p0L;
constexpr Wide kHalfPi2 = 0x1.0b4611a6p-34L;
constexpr Wide kHalfPi3 = 2.0222662487959507323996846200947577164762e-21L;
constexpr Wide kHalfPi = kHalfPi1 + kHalfPi2 + kHalfPi3;
constexpr Wide kPi = 2 * kHalfPi;

// The angle less its nearest multiple k of pi/2, within +-pi/4.
Wide Reduce(double radians, long& quadrant) {
  quadrant = static_cast<long>(radians / double(kHalfPi) + (radians < 0 ? -0.5 : 0.5));
  Wide k = quadrant;
  return ((Wide(radians) - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// Taylor series within +-pi/4, nested from the last term: 1 - r^2/(2*3) (1 - r^2/(4*5) ...).
Wide SineNear(Wide r) {
  Wide r2 = r * r, sum = 1;
  for (int n = 22; n >= 2; n -= 2) sum = 1 - r2 / (n * (n + 1)) * sum;
  return r * sum;
}

Wide CosineNear(Wide r) {
  Wide r2 = r * r, sum = 1;
  for (int n = 23; n >= 1; n -= 2) sum = 1 - r2 / (n * (n + 1)) * sum;
  return sum;
}

// atan(k/8) for k = 0..8.
constexpr Wide kArcTangentEighths[] = {
    0.0L,
    1.2435499454676143503135484916387102557317e-1L,
    2.4497866312686415417208248121127581091414e-1L,
    3.5877067027057222039592006392646049977698e-1L,
    4.6364760900080611621425623146121440202854e-1L,
    5.5859931534356243597150821640166127034645e-1L,
    6.4350110879328438680280922871732263804151e-1L,
    7.1882999962162450541701415152590465395142e-1L,
    7.8539816339744830961566084581987572104929e-1L,
};

// Of t in 0..1: atan(t) = atan(c) + atan((t - c) / (1 + t c)) for the nearest eighth c
// leaves at most 1/16 for the series u - u^3/3 + u^5/5 ..., which gains eight bits a term.
Wide ArcTangentUnit(Wide t) {
  int k = static_cast<int>(double(t) * 8 + 0.5);  // SSE's conversion: x87's is slow
  Wide c = Wide(k) / 8;
  Wide u = (t - c) / (1 + t * c);
  // 1/1, 1/3 ... 1/19, the series' factors.
  static constexpr auto kOddInverses = [] {
    std::array<Wide, 10> inverses{};
    for (int i = 0; i < 10; i++) inverses[i] = Wide(1) / (2 * i + 1);
    return inverses;
  }();
  Wide u2 = u * u, sum = 0;
  for (int i = 9; i >= 0; i--) sum = kOddInverses[i] - u2 * sum;
  return kArcTangentEighths[k] + u * sum;
}

// The sine of r plus `quadrant` quarter turns.
double SineInQuadrant(Wide r, long quadrant) {
  switch (quadrant & 3) {
    case 0:
      return double(SineNear(r));
    case 1:
      return double(CosineNear(r));
    case 2:
      return double(-SineNear(r));
    default:
      return double(-CosineNear(r));
  }
}

}  // namespace

double Sine(double radians) {
  long quadrant;
  Wide r = Reduce(radians, quadrant);
  return SineInQuadrant(r, quadrant);
}

// cos(x) = sin(x + pi/2): one quarter turn on.
double Cosine(double radians) {
  long quadrant;
  Wide r = Reduce(radians, quadrant);
  return SineInQuadrant(r, quadrant + 1);
}

double DegreesModulo(double value) {
  double rest = value - RoundTowardZero(value / 360) * 360;  // within a factor 2: exact
  // The quotient rounded up to the next whole turn: one turn back.
  if (std::signbit(value) ? rest > 0 : rest < 0) rest += std::signbit(value) ? -360 : 360;
  return rest == 0 ? std::copysign(0.0, value) : rest;
}

double ArcTangent2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;  // NaN in, NaN out
  Wide ay = std::fabs(y), ax = std::fabs(x);
  Wide angle;
  if (ay == 0) {
    angle = 0;
  } else if (ax == 0) {
    angle = kHalfPi;
  } else if (ay <= ax) {
    angle = ArcTangentUnit(ay / ax);
  } else {
    angle = kHalfPi - ArcTangentUnit(ax / ay);
  }
  if (std::signbit(x)) angle = kPi - angle;
  return std::copysign(double(angle), y);
}

}  // namespace rip
