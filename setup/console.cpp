#include "setup/console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "base/text.h"
#include "platform/files.h"

namespace {

constexpr const char* kRedo = "Redo from start";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits from `at`; true when there was at least one.
bool SkipDigits(const std::string& text, size_t& at) {
  size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at > start;
}

// Whether a number the double cannot hold is too large (not too small): its first digit
// that is not 0 stands at a power of ten that the exponent does not take below 0.
bool OutOfRangeIsLarge(const std::string& text, size_t mantissaEnd) {
  size_t point = text.find('.');
  if (point == std::string::npos || point > mantissaEnd) point = mantissaEnd;
  size_t first = text.find_first_of("123456789");
  if (first == std::string::npos || first >= mantissaEnd) return false;  // all zeros
  long power =
      first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  long exponent = 0;
  for (size_t at = mantissaEnd + 1; at < text.size(); ++at) {
    if (IsDigit(text[at])) exponent = std::min(exponent * 10 + (text[at] - '0'), 1L << 40);
  }
  bool negative = mantissaEnd + 1 < text.size() && text[mantissaEnd + 1] == '-';
  return power + (negative ? -exponent : exponent) >= 0;
}

// One answer line, bounded as the door's file lines are: its first kMaxLineBytes bytes
// kept, the rest up to its line end skipped (an endless line costs no memory). False at
// the end of input with nothing read.
bool BoundedLine(std::istream& in, std::string& line) {
  line.clear();
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    if (c == '\n') return true;
    if (line.size() < kMaxLineBytes) line += static_cast<char>(c);
  }
  return !line.empty();
}

}  // namespace

bool ParseNumberAnswer(const std::string& answer, double& value) {
  std::string text = Trim(answer);
  value = 0;
  if (text.empty()) return true;
  size_t at = 0;
  if (text[at] == '+' || text[at] == '-') ++at;
  bool digits = SkipDigits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits = SkipDigits(text, at) || digits;
  }
  if (!digits) return false;
  size_t mantissaEnd = at;
  if (at < text.size() &&
      (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    text[at++] = 'e';  // BASIC's double-precision exponent letter reads like E
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!SkipDigits(text, at)) return false;
  }
  if (at != text.size()) return false;
  size_t start = text[0] == '+' ? 1 : 0;
  auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small to tell from 0 is 0; too large for the number is refused like any other
    // bad answer.
    value = 0;
    return !OutOfRangeIsLarge(text, mantissaEnd);
  }
  // Answers are single-precision numbers, as the picture count is.
  return std::fabs(value) <= std::numeric_limits<float>::max();
}

bool ParseTextAnswer(const std::string& answer, std::string& text) {
  text = Trim(answer);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
    return true;
  }
  return text.find(',') == std::string::npos;
}

SetupConsole::SetupConsole(std::istream& in, std::ostream& out, bool terminalOut, bool echoAnswers)
    : in_(in), out_(out), terminalOut_(terminalOut), echoAnswers_(echoAnswers) {}

void SetupConsole::Write(const std::string& text) {
  out_ << text;
}

void SetupConsole::WriteLine(const std::string& text) {
  out_ << text << '\n';
}

void SetupConsole::ClearScreen() {
  if (terminalOut_) out_ << "\x1b[2J\x1b[H";
}

void SetupConsole::RestoreColours() {
  if (terminalOut_) out_ << "\x1b[0m";
  out_.flush();
}

std::string SetupConsole::ReadAnswer(const std::string& prompt) {
  out_ << prompt << std::flush;
  std::string line;
  if (!BoundedLine(in_, line)) {
    out_ << '\n';  // the prompt's line is ended before the utility quits
    throw EndOfInput{};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();  // a script saved with CR LF
  if (echoAnswers_) out_ << line << '\n';
  return line;
}

double SetupConsole::AskNumber(const std::string& prompt) {
  return AskNumberIn(prompt, -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity());
}

double SetupConsole::AskNumberIn(const std::string& prompt, double low, double high) {
  for (;;) {
    double value = 0;
    if (ParseNumberAnswer(ReadAnswer(prompt), value) && value >= low && value <= high) {
      return value;
    }
    WriteLine(kRedo);
  }
}

std::string SetupConsole::AskText(const std::string& prompt) {
  for (;;) {
    std::string text;
    if (ParseTextAnswer(ReadAnswer(prompt), text)) return text;
    WriteLine(kRedo);
  }
}

void SetupConsole::AskEnter(const std::string& prompt) {
  ReadAnswer(prompt);
}
