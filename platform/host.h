// What a program asks of its host outside the door's Platform: tallyset runs without one
// and takes its clock, its pauses and its environment from here.
#pragma once

#include <ctime>
#include <optional>
#include <string>

// The host's local time now.
std::tm HostLocalTime();
// Waits `seconds` on the host's clock.
void HostPause(double seconds);
// The environment variable `name`; nullopt when it is not set.
std::optional<std::string> HostEnvironment(const std::string& name);
