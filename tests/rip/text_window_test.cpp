// Plain text and ANSI in the text window: opaque cells, cursor moves, colours, clearing,
// scrolling and the window's cell sizes.
#include <gtest/gtest.h>

#include "tests/rip/rip_test_support.h"

namespace {

// The whole screen painted blue first, so that what text paints shows.
const std::string kBlue = "!|S0101|B0000HR9P\r\n";

struct TextCase {
  const char* name;
  // Runs after kBlue, so it may be plain text, ANSI sequences or a command line of its own.
  std::string text;
  std::vector<PixelIs> pixels;
};

// Cells are 8 by 8 pixels at first, and ANSI positions are row and column from 1, so \x1b[3;5H is
// the cell at (32,16). Slot 1 is blue left alone, 7 the default text colour and 0 the default
// background. The default window has 80 columns and 43 rows, so it ends at y 343.
const TextCase kTextCases[] = {
    {"CellsAreOpaque", "\x1b[3;5H ", {{32, 16, 0}, {39, 23, 0}, {40, 16, 1}, {31, 16, 1}}},
    {"BrightForegroundOnBackground", "\x1b[1;33;44m\xDB ", {{0, 0, 14}, {7, 7, 14}, {8, 0, 1}}},
    {"ReverseVideo", "\x1b[7m\xDB", {{0, 0, 0}}},
    {"ResetAttributes", "\x1b[1;31m\x1b[0m\xDB", {{0, 0, 7}}},
    {"CursorRightAndDown", "\x1b[2C\x1b[1B\xDB", {{16, 8, 7}, {15, 8, 1}}},
    {"CarriageReturnAndLineFeed", "ab\r\n\xDB", {{0, 8, 7}}},
    {"TabStops", "\t\xDB", {{64, 0, 7}}},
    {"EraseDisplayWipesGraphics", "\x1b[2J", {{0, 0, 0}, {639, 343, 0}, {0, 344, 1}}},
    {"FormFeedClears", "\f\xDB", {{0, 0, 7}, {100, 100, 0}}},
    {"EraseToLineEnd", "\x1b[5;3H\x1b[K", {{16, 32, 0}, {639, 39, 0}, {15, 32, 1}, {16, 40, 1}}},
    {"WrapsAtColumn80", std::string(80, ' ') + "\xDB", {{0, 8, 7}}},
    {"ClampsToWindow", "\x1b[99;99H\xDB", {{632, 336, 7}}},
    {"TallCells",
     "!|w0000270O02\r\n\x1b[3;1H\xDB",
     {{0, 28, 7}, {0, 41, 7}, {0, 42, 1}, {0, 27, 1}}},
    {"TallCellsCentreLetters", "!|w0000270O02\r\n\x1b[1;1H ", {{0, 0, 0}, {0, 13, 0}, {0, 14, 1}}},
    {"WideCells", "!|w0000130O04\r\n\xDB", {{15, 0, 7}, {16, 0, 1}}},
    {"WindowOffset", "!|w02020A0A10\r\n\xDB", {{16, 16, 7}, {15, 16, 1}}},
    {"HiddenWindowDropsText", "!|w0000000000\r\nhello", {{0, 0, 1}, {8, 0, 1}}},
    {"EraseTextWindowCommand", "!|w0000010100|e\r\n", {{0, 0, 0}, {15, 15, 0}, {16, 0, 1}}},
    {"GotoCommand", "!|g0301\r\n\xDB", {{24, 8, 7}}},
    // Two rows: the block printed on the second row moves up when a line feed scrolls.
    {"ScrollsInsideWindow", "!|w0000010100\r\n\r\n\xDB\r\n", {{0, 0, 7}, {0, 8, 0}, {16, 0, 1}}},
    {"ScrollsPastTheWindow",
     "!|w0000010100\r\n\r\n\xDB\r\n\r\n\r\n",
     {{0, 0, 0}, {0, 8, 0}, {16, 0, 1}}},
    {"ScrolledRowsTakeTheBackground", "!|w0000010100\r\n\x1b[42m\r\n\r\n", {{0, 8, 2}, {0, 0, 1}}},
    {"NoWrapDropsPastTheEdge", "!|w0000010100\r\nab\xDB", {{0, 0, 0}, {0, 8, 1}}},
};

class TextWindowTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextWindowTest, PaintsCells) {
  // kBlue ends its own line with CR LF and moves no cursor, so the case's text starts in the
  // window's first cell, and a '!' there is at a line start.
  rip::Frame frame = DrawStream(kBlue + GetParam().text);
  for (const PixelIs& p : GetParam().pixels) {
    EXPECT_EQ(frame.At(p.x, p.y), p.slot) << "at " << p.x << "," << p.y;
  }
}

// In the w cases the first four pairs are the window's corners in cells, then come one digit for
// wrapping and one for the cell size. w0000270O02 is 80 by 25 cells, not wrapping, 14 pixels tall,
// so its third row covers y 28 to 41.
INSTANTIATE_TEST_SUITE_P(Rip, TextWindowTest, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           return info.param.name;
                         });

}  // namespace
