// Colour prefixes: a terminal without ANSI colour gets bright white on black throughout.
#include "terminal/colour.h"

#include "session/session.h"

namespace {

const std::string kEsc = "\x1b";

}  // namespace

std::pair<std::string, std::string> ColourSequences(int16_t foreground, int16_t background) {
  static constexpr const char* kForeground[8] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;",
                                                 "[0;31;", "[0;35;", "[0;33;", "[0;37;"};
  static constexpr const char* kBackground[8] = {"40m", "44m", "42m", "46m",
                                                 "41m", "45m", "43m", "47m"};
  if (!session.ansiEnabled) return {kEsc + "[1;37;", "40m"};
  std::string fore = kEsc + "[1;37;";
  if (foreground >= 0 && foreground <= 15) {
    fore = kEsc + kForeground[foreground % 8];
    if (foreground >= 8) fore[2] = '1';
  }
  std::string back = (background >= 1 && background <= 7) ? kBackground[background] : "40m";
  return {fore, back};
}

std::string ColourPrefix(int16_t foreground, int16_t background) {
  auto [fore, back] = ColourSequences(foreground, background);
  return fore + back;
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
