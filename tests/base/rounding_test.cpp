#include "base/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Equal as bits: the sign of a zero counts, and NaN matches NaN.
bool SameDouble(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Halves and near-halves on both sides of zero, the edge where every double is whole, and
// the values that are their own rounding.
std::vector<double> Values() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                0.49999999999999994,
                                -0.49999999999999994,
                                0.5000000000000001,
                                1e-300,
                                -1e-300,
                                4503599627370495.5,
                                -4503599627370495.5,
                                4503599627370496.0,
                                9007199254740993.0,
                                1e19,
                                -1e19,
                                1e300,
                                -1e300,
                                kInf,
                                -kInf,
                                std::numeric_limits<double>::quiet_NaN()};
  for (int quarters = -40; quarters <= 40; ++quarters) values.push_back(quarters / 4.0);
  for (double near : {1.0, 2.5, 1e6 + 0.5}) {
    values.push_back(std::nextafter(near, 0.0));
    values.push_back(std::nextafter(near, 1e9));
    values.push_back(-std::nextafter(near, 0.0));
  }
  return values;
}

TEST(RoundingTest, EachMatchesTheLibraryFunctionBitForBit) {
  for (double value : Values()) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(SameDouble(RoundDown(value), std::floor(value)));
    EXPECT_TRUE(SameDouble(RoundUp(value), std::ceil(value)));
    EXPECT_TRUE(SameDouble(RoundTowardZero(value), std::trunc(value)));
    EXPECT_TRUE(SameDouble(RoundHalfEven(value), std::nearbyint(value)));
    // Past long's range (and for NaN) lround gives long's least value on these hosts.
    EXPECT_EQ(RoundHalfAway(value), std::lround(value));
  }
}

}  // namespace
