// The door's day on the clock: minutes and seconds since midnight, and the day lengths the
// counters wrap at when a session runs past midnight.
#pragma once

#include <cstdint>

constexpr int kMinutesPerDay = 1440;
constexpr int32_t kSecondsPerDay = 86400;

// Minutes since midnight of an hour and a minute, rounded into 16 bits as ToInt16 does
// (the drop files give both as numeric text, the clock as whole numbers).
int16_t MinuteOfDay(double hour, double minute);
