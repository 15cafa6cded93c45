#include "base/clock.h"

#include <cstdio>

#include "base/text.h"

int16_t MinuteOfDay(double hour, double minute) {
  return ToInt16(hour * 60 + minute);
}

namespace {

// Puts `value` into `width` digits with leading zeros, as "%0*d" does; false when it
// does not fit them (a negative number or too many digits).
bool PutDigits(char* at, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    if (value < 0) return false;
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return value == 0;
}

}  // namespace

// The status row asks for the clock at every redraw: the usual case is put together
// here, anything else goes through snprintf as ever.
std::string ClockText(const LocalTime& t) {
  char text[16] = "00:00:00";
  if (PutDigits(text, t.hour, 2) && PutDigits(text + 3, t.minute, 2) &&
      PutDigits(text + 6, t.second, 2)) {
    return std::string(text, 8);
  }
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

std::string DateText(const LocalTime& t) {
  char text[16] = "00-00-0000";
  if (PutDigits(text, t.month, 2) && PutDigits(text + 3, t.day, 2) &&
      PutDigits(text + 6, t.year, 4)) {
    return std::string(text, 10);
  }
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  return text;
}
