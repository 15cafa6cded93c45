// Rounding done in plain arithmetic, each exactly as the C library's function of the same
// rounding: the program then needs no maths library at start-up.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// From 2^52 on every double is a whole number.
inline constexpr double kAllWhole = 4503599627370496.0;

// The largest whole number not above `value` (floor).
inline double RoundDown(double value) {
  // Zeros keep their sign; large values, infinities and NaN are their own floor.
  if (value == 0 || !(std::fabs(value) < kAllWhole)) return value;
  double whole = static_cast<double>(static_cast<int64_t>(value));
  return whole > value ? whole - 1 : whole;
}

// The smallest whole number not below `value` (ceil).
inline double RoundUp(double value) {
  return -RoundDown(-value);
}

// The whole part, towards zero (trunc).
inline double RoundTowardZero(double value) {
  return std::signbit(value) ? RoundUp(value) : RoundDown(value);
}

// The nearest whole number, halves to the even one (nearbyint in the default rounding).
inline double RoundHalfEven(double value) {
  double down = RoundDown(value);
  double fraction = value - down;  // exact below 2^52; 0 (or NaN) past it
  bool odd = RoundDown(down / 2) * 2 != down;
  double nearest = fraction > 0.5 || (fraction == 0.5 && odd) ? down + 1 : down;
  return nearest == 0 ? std::copysign(0.0, value) : nearest;
}

// The nearest whole number, halves away from zero, as a long (lround). A value past long's
// range (or NaN) gives long's least value, as lround does on the door's hosts.
inline long RoundHalfAway(double value) {
  double whole = RoundTowardZero(value);
  double fraction = value - whole;
  if (fraction >= 0.5) whole += 1;
  if (fraction <= -0.5) whole -= 1;
  constexpr double kPastLong = 9223372036854775808.0;  // 2^63
  if (!(whole >= -kPastLong && whole < kPastLong)) return std::numeric_limits<long>::min();
  return static_cast<long>(whole);
}
