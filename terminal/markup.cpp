// Colour-code markup: "@a@" and friends inside the door's texts become ANSI colour spans.
#include "terminal/markup.h"

#include <algorithm>

#include "terminal/colour.h"

namespace {

constexpr const char* kCodes = "@^|{}~`";
const std::string kReset = "\x1b[0m";

bool IsIntensityOrBlink(char c) {
  return c == '*' || c == '%';
}

void EraseFirst(std::string& text, char c) {
  size_t at = text.find(c);
  if (at != std::string::npos) text.erase(at, 1);
}

struct Span {
  size_t headLength;  // characters of the coloured form kept in front of the span
  int16_t colour;
  bool blinks;
};

// Reads the optional "*" / "%" prefix in front of the code character at `at`.
Span SpanBefore(const std::string& coloured, size_t at, char code) {
  Span span{at, MarkupColour(code), false};
  std::string two = at >= 2 ? coloured.substr(at - 2, 2) : "";
  char one = at >= 1 ? coloured[at - 1] : '\0';
  if (two == "%*" || two == "*%") {
    span = {at - 2, static_cast<int16_t>(span.colour - 8), true};
  } else if (one == '*') {
    span = {at - 1, static_cast<int16_t>(span.colour - 8), false};
  } else if (one == '%') {
    span = {at - 1, span.colour, true};
  }
  return span;
}

}  // namespace

int16_t MarkupColour(char code) {
  switch (code) {
    case '@':
      return 11;
    case '^':
      return 12;
    case '|':
      return 13;
    case '{':
      return 14;
    case '}':
      return 15;
    case '~':
      return 9;
    case '`':
      return 10;
    default:
      return 0;
  }
}

void StripColourCodes(std::string& text, int start) {
  // The bound is the length on entry and the position moves on after a deletion too:
  // a prefixed code that slides into the current place is not looked at again.
  size_t bound = text.size();
  for (size_t i = static_cast<size_t>(std::max(start, 1)) - 1; i < bound; ++i) {
    if (i + 2 < text.size() && IsIntensityOrBlink(text[i]) && IsIntensityOrBlink(text[i + 1]) &&
        text[i] != text[i + 1] && MarkupColour(text[i + 2]) != 0) {
      text.erase(i, 3);
    }
    if (i + 1 < text.size() && IsIntensityOrBlink(text[i]) && MarkupColour(text[i + 1]) != 0) {
      text.erase(i, 2);
    }
  }
}

void TranslateMarkup(std::string& coloured, std::string& plain, int16_t foreground,
                     int16_t background, bool blink) {
  size_t star = plain.find('*');
  size_t percent = plain.find('%');
  if (star != std::string::npos && percent != std::string::npos) {
    StripColourCodes(plain, static_cast<int>(std::min(star, percent)) + 1);
  } else if (star != std::string::npos || percent != std::string::npos) {
    StripColourCodes(plain, 1);
  }

  size_t from = 0;
  for (;;) {
    size_t at = coloured.find_first_of(kCodes, from);
    if (at == std::string::npos) return;
    char code = coloured[at];
    from = at + 1;
    size_t close = coloured.find(code, at + 1);
    if (close == std::string::npos) continue;  // no partner: an ordinary character
    EraseFirst(plain, code);
    EraseFirst(plain, code);
    Span span = SpanBefore(coloured, at, code);
    std::string inner =
        ColourPrefix(span.colour, background) + coloured.substr(at + 1, close - at - 1);
    if (span.blinks) ApplyBlink(inner, span.colour);
    std::string tail = ColourPrefix(foreground, background) + coloured.substr(close + 1);
    if (blink) ApplyBlink(tail, foreground);
    // The scan goes on from the same place, now inside the new sequences, so code
    // pairs within the span are found too (their text then ends in the call's colour).
    coloured = coloured.substr(0, span.headLength) + kReset + inner + kReset + tail;
  }
}
