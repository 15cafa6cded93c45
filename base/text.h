// Numeric values and text slices as the door's BASIC-era file formats use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The line end of every text file and of every line the caller is sent.
inline constexpr const char* kCrLf = "\r\n";

// The numeric value of a text: leading blanks skipped, optional sign, digits with an
// optional decimal point up to the first character that cannot continue it; 0 if none.
double NumericValue(const std::string& text);
// Rounded to the nearest integer, halves to the even neighbour, into a 16/32-bit field;
// a value the field cannot take is the Overflow fault (6).
int16_t ToInt16(double value);
int32_t ToInt32(double value);
int16_t NumberField16(const std::string& text);  // ToInt16(NumericValue(text))
int32_t NumberField32(const std::string& text);

std::string Trim(const std::string& text);       // blanks at both ends removed
std::string UpperCase(const std::string& text);  // letters a-z only
std::string LowerCase(const std::string& text);  // letters A-Z only
std::string LeftText(const std::string& text, size_t count);
std::string RightText(const std::string& text, size_t count);
std::string MidText(const std::string& text, size_t start1, size_t count = std::string::npos);
// The first line of a text file without the UTF-8 byte-order mark an editor may put there.
std::string WithoutByteOrderMark(const std::string& firstLine);
