// Reading one RIP command's arguments: fixed-width base-36 numbers, then text to the end.
#pragma once

#include <string>
#include <string_view>

namespace rip {

class Args {
 public:
  explicit Args(std::string_view chars) : chars_(chars) {}

  // The next `width` digits 0-9/A-Z as a number; a missing or bad digit fails the command.
  int Number(int width);
  // The rest of the command as text, its \| \! \\ escapes undone.
  std::string Text();
  bool Ok() const { return ok_; }
  size_t Left() const { return chars_.size() - used_; }

 private:
  std::string_view chars_;
  size_t used_ = 0;
  bool ok_ = true;
};

// The value of a base-36 digit, or -1.
int DigitValue(char c);

}  // namespace rip
