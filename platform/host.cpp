/*
 * Thin wrappers over the system's clocks, sleep and environment that keep no state between calls.
 */
#include "platform/host.h"

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <thread>

std::tm HostLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

double MonotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 5 s and 250000000 ns give 5.25; only the difference between two readings means anything.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void HostPause(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::optional<std::string> HostEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}
