// The door's day on the clock: a reading of the local clock and its texts, minutes and
// seconds since midnight, and the day lengths the counters wrap at when a session runs past
// midnight. Reading the clock is the platform's.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMinutesPerDay = 1440;
constexpr int32_t kSecondsPerDay = 86400;

// Minutes since midnight of an hour and a minute, rounded into 16 bits as ToInt16 does
// (the drop files give both as numeric text, the clock as whole numbers).
int16_t MinuteOfDay(double hour, double minute);

// A reading of the local clock, as the platform gives it.
struct LocalTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// "hh:mm:ss" and "mm-dd-yyyy", the clock and date texts the door formats everything from.
std::string ClockText(const LocalTime& t);
std::string DateText(const LocalTime& t);
