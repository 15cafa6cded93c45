// Numeric values and text slices as the door's BASIC-era file formats use them.
#include "base/text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/fault.h"
#include "base/rounding.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Rounds halves to the even neighbour and checks the field's range.
template <typename Int>
Int RoundIntoField(double value) {
  if (std::isnan(value)) throw Fault{kOverflow};
  double whole = RoundHalfEven(value);
  if (whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
      whole > static_cast<double>(std::numeric_limits<Int>::max())) {
    throw Fault{kOverflow};
  }
  return static_cast<Int>(whole);
}

}  // namespace

double NumericValue(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  size_t numberStart = at;
  bool digits = false, point = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      digits = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  // A whole number of up to 15 digits is exact in a double, so it is summed here; a
  // tally or a field read at every draw then costs no strtod.
  if (!point && at - numberStart <= 15) {
    int64_t whole = 0;
    for (size_t i = numberStart; i < at; ++i) whole = whole * 10 + (text[i] - '0');
    double value = static_cast<double>(whole);
    return negative ? -value : value;
  }
  // strtod reads these digits to the double from_chars would (both round correctly, and
  // the door keeps the "C" locale's '.'), without from_chars' tie to the maths library.
  // Too large for a double is infinity; too small to tell from 0 is 0.
  double value = std::strtod(text.substr(numberStart, at - numberStart).c_str(), nullptr);
  return negative ? -value : value;
}

int16_t ToInt16(double value) {
  return RoundIntoField<int16_t>(value);
}
int32_t ToInt32(double value) {
  return RoundIntoField<int32_t>(value);
}
int16_t NumberField16(const std::string& text) {
  return ToInt16(NumericValue(text));
}
int32_t NumberField32(const std::string& text) {
  return ToInt32(NumericValue(text));
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string UpperCase(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string LowerCase(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string LeftText(const std::string& text, size_t count) {
  return text.substr(0, count);
}

std::string RightText(const std::string& text, size_t count) {
  return count >= text.size() ? text : text.substr(text.size() - count);
}

std::string MidText(const std::string& text, size_t start1, size_t count) {
  size_t start = start1 == 0 ? 0 : start1 - 1;
  return start >= text.size() ? "" : text.substr(start, count);
}

std::string WithoutByteOrderMark(const std::string& firstLine) {
  return firstLine.compare(0, 3, "\xEF\xBB\xBF") == 0 ? firstLine.substr(3) : firstLine;
}
