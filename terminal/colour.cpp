// Colour prefixes: a terminal without ANSI colour gets bright white on black throughout.
#include "terminal/colour.h"

#include <array>

#include "session/session.h"

namespace {

// PC colour number (0-7) to the ANSI colour digit.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The 10-byte SGR prefix "ESC[i;3f;4bm": 7 bytes of foreground, 3 of background. A
// colour outside the sixteen, or a terminal without ANSI colour, is bright white on black.
std::array<char, 10> PrefixBytes(int16_t foreground, int16_t background) {
  std::array<char, 10> bytes = {'\x1b', '[', '1', ';', '3', '7', ';', '4', '0', 'm'};
  if (!session.ansiEnabled) return bytes;
  if (foreground >= 0 && foreground <= 15) {
    bytes[2] = foreground >= 8 ? '1' : '0';
    bytes[5] = kAnsiDigit[foreground % 8];
  }
  if (background >= 1 && background <= 7) bytes[8] = kAnsiDigit[background];
  return bytes;
}

}  // namespace

std::pair<std::string, std::string> ColourSequences(int16_t foreground, int16_t background) {
  std::array<char, 10> bytes = PrefixBytes(foreground, background);
  return {std::string(bytes.data(), 7), std::string(bytes.data() + 7, 3)};
}

std::string ColourPrefix(int16_t foreground, int16_t background) {
  std::array<char, 10> bytes = PrefixBytes(foreground, background);
  return std::string(bytes.data(), bytes.size());
}

void ApplyBlink(std::string& coloured, int16_t foreground) {
  // Normal-intensity colours turn their "0" attribute into "5"; bright ones keep the
  // bold prefix and add a second copy whose "1" becomes the blink attribute.
  if (foreground >= 0 && foreground <= 7) {
    coloured[2] = '5';
    return;
  }
  coloured.insert(0, coloured.substr(0, 10));
  coloured[12] = '5';
}
