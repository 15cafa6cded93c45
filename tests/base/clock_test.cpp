/*
 * Compares the clock and date text of one reading per case with fixed strings, fields far outside
 * their normal range included.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

namespace {

struct ClockCase {
  LocalTime time;
  const char* clock;
  const char* date;
};

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

// Texts as "%02d:%02d:%02d" and "%02d-%02d-%04d" give them, values that overflow their
// digits included.
TEST_P(ClockTextTest, AsPrintfGivesThem) {
  EXPECT_EQ(ClockText(GetParam().time), GetParam().clock);
  EXPECT_EQ(DateText(GetParam().time), GetParam().date);
}

// The widths are minimums: hour 100 prints all three digits and year 99 is padded to 0099. A sign
// counts toward the width, so -1 gets no zero.
INSTANTIATE_TEST_SUITE_P(
    Readings, ClockTextTest,
    ::testing::Values(ClockCase{{2026, 12, 21, 9, 5, 3}, "09:05:03", "12-21-2026"},
                      ClockCase{{1980, 1, 1, 0, 0, 0}, "00:00:00", "01-01-1980"},
                      ClockCase{{99, 10, 31, 23, 59, 59}, "23:59:59", "10-31-0099"},
                      ClockCase{{12345, 1, 2, 100, 7, 60}, "100:07:60", "01-02-12345"},
                      ClockCase{{2026, -1, 2, -1, 0, 5}, "-1:00:05", "-1-02-2026"}));

}  // namespace
