#include "base/clock.h"

#include <cstdio>

#include "base/text.h"

int16_t MinuteOfDay(double hour, double minute) {
  return ToInt16(hour * 60 + minute);
}

std::string ClockText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

std::string DateText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  return text;
}
