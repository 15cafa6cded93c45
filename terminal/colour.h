// The PC text colours and the ANSI colour prefixes that carry them to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The sixteen PC text colours, numbered as the colour attribute holds them.
enum class Colour : int16_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};

// {foreground sequence (with ESC), background sequence}: together one 10-byte SGR prefix.
std::pair<std::string, std::string> ColourSequences(int16_t foreground, int16_t background);
// ColourSequences joined: the 10-character SGR prefix for a colour pair.
std::string ColourPrefix(int16_t foreground, int16_t background);
// Makes a string that starts with a colour prefix for `foreground` blink.
void ApplyBlink(std::string& coloured, int16_t foreground);
