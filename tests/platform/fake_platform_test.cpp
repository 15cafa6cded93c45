/*
 * Checks how a simulated clock, scripted input and a dropped line act on one another in
 * FakePlatform. Each test builds its own fake, scripts keys, caller bytes or a hang-up for given
 * seconds, then moves time on with Sleep or WaitForInput. Elapsed adds up across a whole test,
 * while Now is calendar time that SetTime can move without resetting Elapsed.
 */
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Stamp(const LocalTime& t) {
  // Four-digit years give 19 characters plus the terminator, so nothing is cut.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// The rows cover leap years: 1996 has a February 29, while 1900 has none, being a century not
// divisible by 400. Sleeping 1.5 from 23:59:59 lands half a second past midnight, and the fraction
// is dropped from the stamp.
TEST(FakePlatformTest, SleepCarriesTheClockPastMidnight) {
  struct {
    int year, month, day, hour, minute, second;
    double sleep;
    const char* after;
  } cases[] = {
      {1996, 3, 12, 23, 59, 50, 20, "1996-03-13 00:00:10"},
      {1996, 2, 28, 23, 59, 59, 1, "1996-02-29 00:00:00"},
      {1997, 2, 28, 23, 59, 59, 1, "1997-03-01 00:00:00"},
      {1900, 2, 28, 23, 0, 0, 3600, "1900-03-01 00:00:00"},
      {1999, 12, 31, 23, 59, 59, 1.5, "2000-01-01 00:00:00"},
      {1996, 4, 30, 12, 0, 0, 2 * 86400, "1996-05-02 12:00:00"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.SetTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    fake.Sleep(c.sleep);
    EXPECT_EQ(Stamp(fake.Now()), c.after);
  }
}

TEST(FakePlatformTest, SetTimeAfterSleepingShowsTheTimeSet) {
  FakePlatform fake;
  fake.Sleep(0.75);
  fake.SetTime(1996, 3, 12, 10, 0, 0);
  EXPECT_EQ(Stamp(fake.Now()), "1996-03-12 10:00:00");
  fake.WaitForInput();  // the fraction slept before does not shift the seconds
  EXPECT_EQ(Stamp(fake.Now()), "1996-03-12 10:00:01");
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 1.75);
}

TEST(FakePlatformTest, WaitForInputEndsAtTheNextWholeSecond) {
  FakePlatform fake;
  fake.SetTime(1996, 3, 12, 23, 59, 59);
  fake.Sleep(0.25);
  // Only the remaining 0.75 of the second is waited here; the next wait, starting on a whole
  // second, takes a full one.
  fake.WaitForInput();
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 1.0);
  EXPECT_EQ(Stamp(fake.Now()), "1996-03-13 00:00:00");
  fake.WaitForInput();
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 2.0);
  EXPECT_EQ(fake.waits, 2);
}

TEST(FakePlatformTest, WaitForInputEndsWhenScriptedInputArrives) {
  FakePlatform fake;
  fake.CallerSends("hi", 0.5);
  // The length is given because the text starts with a zero byte, which would otherwise end the
  // string at once.
  fake.LocalKey(std::string("\0D", 2), 2.25);
  fake.WaitForInput();
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 0.5);
  fake.WaitForInput();  // bytes waiting: returns at once
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 0.5);
  EXPECT_EQ(fake.SerialReadByte(), 'h');
  EXPECT_EQ(fake.SerialReadByte(), 'i');
  EXPECT_EQ(fake.SerialReadByte(), 0);
  // These two waits stop at 1.0 and 2.0, both before the key is due at 2.25.
  fake.WaitForInput();
  fake.WaitForInput();
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 2.0);
  EXPECT_EQ(fake.ReadLocalKey(), "");
  fake.WaitForInput();
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 2.25);
  EXPECT_EQ(fake.ReadLocalKey(), std::string("\0D", 2));
  EXPECT_EQ(fake.ReadLocalKey(), "");
}

TEST(FakePlatformTest, KeyEndsASleepOnlyWhenAsked) {
  FakePlatform fake;
  fake.LocalKey("a", 2);
  fake.CallerSends("x", 1);  // caller bytes never end the sleep
  fake.Sleep(5, true);
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 2.0);
  EXPECT_EQ(fake.ReadLocalKey(), "a");  // the key is left for the reader

  fake.LocalKey("b", 1);
  fake.Sleep(5);
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 7.0);
  fake.Sleep(3, true);  // a key already waiting ends it at once
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 7.0);
  // Requested lengths are summed, 5 + 5 + 3, although only 7 seconds passed.
  EXPECT_DOUBLE_EQ(fake.sleptSeconds, 13.0);
}

TEST(FakePlatformTest, HangUpWakesTheWaitAndIsNoticedBySending) {
  FakePlatform fake;
  fake.HangUpAt(2.5);
  fake.CallerSends("late", 3);
  fake.WaitForInput();
  fake.WaitForInput();
  EXPECT_FALSE(fake.SerialCarrierLost());
  fake.WaitForInput();
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 2.5);
  EXPECT_TRUE(fake.SerialCarrierLost());
  fake.WaitForInput();  // a lost carrier is input: no waiting
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 2.5);
  // The loss event stays unset until a send meets the dropped line; taking it then clears it.
  EXPECT_FALSE(fake.TakeCarrierLossEvent());
  fake.SerialSend("gone");
  EXPECT_EQ(fake.sent, "");
  EXPECT_TRUE(fake.TakeCarrierLossEvent());
  EXPECT_FALSE(fake.TakeCarrierLossEvent());
  // This passes second 3, when the scripted bytes were due.
  fake.Sleep(1);
  EXPECT_EQ(fake.SerialReadByte(), 0);  // nothing arrives over a dropped line
}

TEST(FakePlatformTest, HangUpWhileSendingStopsMidway) {
  FakePlatform fake;
  fake.SerialSend("ab");
  fake.HangUpWhileSending();
  fake.SerialSend("1234");
  // Half of the four bytes get out before the line drops, and the cut send still counts in sends.
  EXPECT_EQ(fake.sent, "ab12");
  EXPECT_EQ(fake.sends.size(), 2u);
  EXPECT_TRUE(fake.SerialCarrierLost());
  EXPECT_TRUE(fake.TakeCarrierLossEvent());
}

}  // namespace
