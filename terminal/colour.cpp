// Colour prefixes: a terminal without ANSI colour gets bright white on black throughout.
#include "terminal/colour.h"

#include "session/session.h"

namespace {

constexpr const char* kBrightWhite = "\x1b[1;37;";

}  // namespace

std::pair<std::string, std::string> ColourSequences(int16_t foreground, int16_t background) {
  static constexpr const char* kForeground[8] = {"\x1b[0;30;", "\x1b[0;34;", "\x1b[0;32;",
                                                 "\x1b[0;36;", "\x1b[0;31;", "\x1b[0;35;",
                                                 "\x1b[0;33;", "\x1b[0;37;"};
  static constexpr const char* kBackground[8] = {"40m", "44m", "42m", "46m",
                                                 "41m", "45m", "43m", "47m"};
  if (!session.ansiEnabled) return {kBrightWhite, "40m"};
  std::string fore = kBrightWhite;
  if (foreground >= 0 && foreground <= 15) {
    fore = kForeground[foreground % 8];
    if (foreground >= 8) fore[2] = '1';
  }
  std::string back = (background >= 1 && background <= 7) ? kBackground[background] : "40m";
  return {fore, back};
}

std::string ColourPrefix(int16_t foreground, int16_t background) {
  std::pair<std::string, std::string> sequences = ColourSequences(foreground, background);
  return sequences.first.append(sequences.second);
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
