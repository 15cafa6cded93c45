// The host's clocks, a pause and the environment, asked directly: by tallyset, which runs
// without the door's Platform, and by the platform's own parts.
#pragma once

#include <ctime>
#include <optional>
#include <string>

// The host's local time now.
std::tm HostLocalTime();
// Seconds of the monotonic clock: what waits and time-outs are counted on.
double MonotonicSeconds();
// Waits `seconds` on the host's clock.
void HostPause(double seconds);
// The environment variable `name`; nullopt when it is not set.
std::optional<std::string> HostEnvironment(const std::string& name);
