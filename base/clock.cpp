#include "base/clock.h"

#include "base/text.h"

int16_t MinuteOfDay(double hour, double minute) {
  return ToInt16(hour * 60 + minute);
}
