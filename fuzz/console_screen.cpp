// The console model's interpreter over any bytes written to the console device: text,
// ANSI sequences and RIP lines split anywhere between writes give the same screen, and
// the cursor stays on it.
#include <string>

#include "console/console_screen.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Result {
  ScreenGrid grid;
  unsigned char attribute;
  bool operator==(const Result&) const = default;
};

Result Interpret(std::string_view input, size_t cut, bool byteByByte) {
  ConsoleScreen screen;
  if (byteByByte) {
    for (size_t i = 0; i < input.size(); ++i) screen.Write(input.substr(i, 1));
  } else {
    screen.Write(input.substr(0, cut));
    screen.Write(input.substr(cut));
  }
  const ScreenGrid& grid = screen.Grid();
  FUZZ_CHECK(grid.cursorRow >= 1 && grid.cursorRow <= kScreenRows, "cursor row off the screen");
  FUZZ_CHECK(grid.cursorColumn >= 1 && grid.cursorColumn <= kScreenColumns,
             "cursor column off the screen");
  FUZZ_CHECK(screen.Dump().size() <= kScreenRows * (kScreenColumns + 1), "dump too long");
  return Result{grid, screen.Attribute()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t cut = CutPoint(data[0], input.size());

  Result whole = Interpret(input, input.size(), false);
  FUZZ_CHECK(Interpret(input, cut, false) == whole, "split at " + std::to_string(cut));
  FUZZ_CHECK(Interpret(input, 0, true) == whole, "fed byte by byte");
  return 0;
}
