// The colour markup and PrintAt over any text (screen files, names from drop files):
// every combination of the call's settings and the session's screen flags, drawn on the
// local console model and sent to a caller, leaves the output cursor on the session area.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/markup.h"
#include "terminal/output.h"

namespace {

// The settings come from the first bytes; missing ones are 0.
struct Settings {
  const uint8_t* bytes;
  size_t size;
  int16_t Take(size_t index, int low, int high) const {
    int value = index < size ? bytes[index] : 0;
    return static_cast<int16_t>(low + value % (high - low + 1));
  }
  bool Flag(size_t index) const { return index < size && (bytes[index] & 1) != 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kSettings = 15;
  Settings s{data, size};
  std::string text(reinterpret_cast<const char*>(data) + std::min(size, kSettings),
                   size - std::min(size, kSettings));

  int16_t foreground = s.Take(0, -2, 33), background = s.Take(1, -2, 9);
  bool blink = s.Flag(2);
  {
    std::string coloured = ColourPrefix(foreground, background) + text;
    std::string plain = text;
    if (blink) ApplyBlink(coloured, foreground);
    TranslateMarkup(coloured, plain, foreground, background, blink);
    FUZZ_CHECK(plain.size() <= text.size(), "markup made the plain text longer");
    std::string stripped = text;
    StripColourCodes(stripped, s.Take(3, -1, 40));
    FUZZ_CHECK(stripped.size() <= text.size(), "stripping made the text longer");
  }

  FreshDoor door;
  session.localMode = s.Flag(4);
  session.localDisplay = s.Flag(5);
  session.graphicsTerminal = s.Flag(6);
  session.ansiEnabled = s.Flag(7);
  int16_t row = s.Take(8, -1, 26), column = s.Take(9, -1, 82);
  constexpr LetterCase kCases[] = {LetterCase::kAsGiven, LetterCase::kUpper, LetterCase::kLower};
  try {
    PrintAt(text, {.foreground = static_cast<Colour>(foreground),
                   .background = static_cast<Colour>(background),
                   .blink = blink,
                   .bell = s.Flag(10),
                   .row = row,
                   .column = column,
                   .newline = s.Flag(11),
                   .centre = s.Flag(12),
                   .letterCase = kCases[s.Take(13, 0, 2)],
                   .markup = s.Flag(14)});
  } catch (const DoorExit&) {
  } catch (const Fault&) {
  }
  FUZZ_CHECK(terminal.cursorRow >= 1 && terminal.cursorRow <= 23, "output row off the area");
  FUZZ_CHECK(terminal.cursorColumn >= 1 && terminal.cursorColumn <= 80,
             "output column off the line");
  return 0;
}
