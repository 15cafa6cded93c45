#include "platform/platform.h"

#include <cstdio>

namespace {
Platform* active = nullptr;
}

Platform& Os() {
  return *active;
}
void SetPlatform(Platform* platform) {
  active = platform;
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
