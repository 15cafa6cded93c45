/*
 * Exercises ConsoleScreen through its two ways in: direct calls that place cells, colours, cursor
 * and window, and Write, which interprets control bytes, escape sequences and RIP command lines.
 * Results are read back through Dump, RowText and Grid, with rows and columns counted from 1. The
 * parser keeps its state between writes, so the table cases are also written in pieces and must
 * end in the same grid. Rows 1 to 23 form the default scrolling window; rows 24 and 25 hold the
 * status lines.
 */
#include "console/console_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(ConsoleScreenTest, ResetGivesBlankGreyScreenWithWindowAboveStatusRows) {
  ConsoleScreen screen;
  screen.Write("junk\x1b[1;31m\x1b[");  // leaves a colour and a half sequence behind
  screen.SetWindow(5, 9);
  screen.ShowCursor(false);
  screen.Reset();
  // Twenty-five empty rows are joined by 24 line ends.
  EXPECT_EQ(screen.Dump(), std::string(24, '\n'));
  EXPECT_EQ(screen.Grid(), ScreenGrid{});
  EXPECT_EQ(screen.Attribute(), 0x07);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  screen.Write("A");  // no sequence was left pending
  EXPECT_EQ(screen.RowText(1), "A");
  EXPECT_EQ(screen.Grid().At(1, 1).attribute, 0x07);
}

// Changes are drawn in the order made, whether they wait for a look or are drawn early
// because many were made: one screen fed in two ways ends the same.
TEST(ConsoleScreenTest, ChangesKeepTheirOrderHoweverManyWait) {
  // Makes the same changes with or without calls to Grid in between; such a call is the look that
  // waiting changes must be drawn for.
  auto draw = [](ConsoleScreen& screen, bool lookBetween) {
    for (int i = 0; i < 700; ++i) {
      // 23 and 80 share no factor, so a position would repeat only after 1840 steps: the 700 calls
      // reach 700 different cells.
      screen.PutCell(1 + i % 23, 1 + i % 80, static_cast<unsigned char>('a' + i % 26), 0x1E);
      if (lookBetween) screen.Grid();
    }
    screen.SetWindow(3, 20);
    // 20000 characters make 250 full rows for a window of 18, so this scrolls many times over.
    screen.Write(std::string(20000, 'x'));
    if (lookBetween) screen.Grid();
    screen.SetColour(12, 1);
    screen.ClearWindow();
    screen.Write("top\x1b[5;7Hfive");
    screen.SetAttribute(0x4F);
    screen.PutCells(25, 78, "end", 0x70);
    screen.ShowCursor(false);
  };
  ConsoleScreen queued, looked;
  draw(queued, false);
  draw(looked, true);
  EXPECT_EQ(queued.Grid(), looked.Grid());
  // ClearWindow put the cursor on the window's first row, which is row 3 here, not row 1.
  EXPECT_EQ(queued.RowText(3), "top");
  EXPECT_EQ(queued.RowText(25), std::string(77, ' ') + "end");
  EXPECT_EQ(queued.Attribute(), 0x4F);
  EXPECT_EQ(queued.WindowTop(), 3);
  EXPECT_FALSE(queued.Grid().cursorVisible);
}

// Lines of RIP commands passed over together draw what they draw one byte at a time:
// continued lines, bare line ends and text between commands included.
TEST(ConsoleScreenTest, RipLinesInOneWriteDrawAsByteByByte) {
  std::string picture = "A\r\n";
  for (int i = 0; i < 50; ++i) picture += "!|L0000001010|c0F\r\n";
  // The first command ends in a single backslash and so takes the next line with it. The second
  // ends in two, an escaped backslash, so it stops there and "!line" is text. The third is ended
  // by a bare carriage return, which leaves B to be drawn.
  picture += "!|c0F\\\r\n!|still the command\r\n!|c\\\\\n!line\r\n!|x\rB\n";
  // Three backslashes are an escaped one followed by a continuation, so "not drawn" still belongs
  // to the command.
  picture += "!|y\\\\\\\nnot drawn\r\nC";
  ConsoleScreen whole, bytewise;
  whole.Write(picture);
  for (char c : picture) bytewise.Write(std::string_view(&c, 1));
  EXPECT_EQ(whole.Grid(), bytewise.Grid());
  EXPECT_EQ(whole.Dump(1, 4), "A\n!line\nB\n C");  // a line feed keeps the column
  whole.Write("!|z\r\nD");                         // both end in the same state
  bytewise.Write("!|z\r\nD");
  EXPECT_EQ(whole.Grid(), bytewise.Grid());
}

TEST(ConsoleScreenTest, TextServices) {
  ConsoleScreen screen;
  screen.SetColour(30, 4);  // 16..31 blink: 14 blinking on red
  EXPECT_EQ(screen.Attribute(), 0x80 | 0x40 | 14);
  screen.SetColour(15, 9);  // background taken &7
  EXPECT_EQ(screen.Attribute(), 0x1F);

  // The cursor is clamped to the 80 by 25 screen, not to the window: row 30 gives row 25 although
  // the window ends at 23.
  screen.MoveCursor(0, 99);
  EXPECT_EQ(screen.Grid().cursorRow, 1);
  EXPECT_EQ(screen.Grid().cursorColumn, 80);
  screen.MoveCursor(30, -4);
  EXPECT_EQ(screen.Grid().cursorRow, 25);
  EXPECT_EQ(screen.Grid().cursorColumn, 1);

  // The limits are clamped and put in order: 30 and 0 become 25 and 1, then the window 1 to 25.
  screen.SetWindow(30, 0);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);
  screen.SetWindow(20, 3);
  EXPECT_EQ(screen.WindowTop(), 3);
  EXPECT_EQ(screen.WindowBottom(), 20);

  screen.PutCell(0, 1, 'x', 7);  // off the screen: ignored
  screen.PutCell(25, 81, 'x', 7);
  screen.PutCell(25, 80, 'z', 0x4E);
  EXPECT_EQ(screen.Grid().At(25, 80), (ScreenCell{'z', 0x4E}));
  EXPECT_EQ(screen.Dump(), std::string(24, '\n') + std::string(79, ' ') + "z");
}

TEST(ConsoleScreenTest, PutCellsKeepsToTheRow) {
  ConsoleScreen screen;
  // Columns -1 and 0 are off the screen, so a and b are lost and c lands in column 1.
  screen.PutCells(2, -1, "abcd", 0x1F);  // cut on the left
  screen.PutCells(3, 78, "wxyz", 0x4E);  // cut at the right edge, not wrapped
  screen.PutCells(26, 1, "gone", 7);
  screen.PutCells(4, 81, "gone", 7);
  EXPECT_EQ(screen.Dump(1, 5), "\ncd\n" + std::string(77, ' ') + "wxy\n\n");
  EXPECT_EQ(screen.Grid().At(2, 1), (ScreenCell{'c', 0x1F}));
  EXPECT_EQ(screen.Grid().At(3, 80), (ScreenCell{'y', 0x4E}));
  // PutCells does not touch the cursor, so status rows can be drawn without disturbing the text
  // position.
  EXPECT_EQ(screen.Grid().cursorRow, 1);
  EXPECT_EQ(screen.Grid().cursorColumn, 1);
}

TEST(ConsoleScreenTest, ClearWindowKeepsOtherRowsAndClearAllTakesEverything) {
  ConsoleScreen screen;
  // The marks are grey, 0x07, so the blue background set next shows which rows a clear reached.
  for (int row = 1; row <= kScreenRows; ++row) screen.PutCell(row, 1, '#', 0x07);
  screen.SetWindow(3, 5);
  screen.SetColour(7, 1);
  screen.ClearWindow();
  EXPECT_EQ(screen.Dump(1, 6), "#\n#\n\n\n\n#");
  EXPECT_EQ(screen.Grid().At(4, 40).attribute, 0x17);
  EXPECT_EQ(screen.Grid().At(6, 40).attribute, 0x07);
  // The cursor goes to the top of the window, row 3.
  EXPECT_EQ(screen.Grid().cursorRow, 3);
  EXPECT_EQ(screen.Grid().cursorColumn, 1);

  screen.MoveCursor(10, 10);
  // ClearAll disregards the window, which is still 3 to 5: it blanks all 25 rows in the current
  // colour and sends the cursor to row 1.
  screen.ClearAll();
  EXPECT_EQ(screen.Dump(), std::string(24, '\n'));
  EXPECT_EQ(screen.Grid().At(25, 80).attribute, 0x17);
  EXPECT_EQ(screen.Grid().cursorRow, 1);
  EXPECT_EQ(screen.Grid().cursorColumn, 1);
}

// Bytes written to a fresh console: the first rows as text and where the cursor ends.
struct WriteCase {
  const char* name;
  std::string_view bytes;
  std::string_view rows;  // Dump(1, 5)
  int row, column;
};

// An omitted or zero position counts as 1, and positions past the edge stop at row 25 or column
// 80, below the window too. Tabs go to columns 9, 17 and so on, so the c of the tab case is in
// column 17 and the cursor in 18. Backspace moves without erasing. The sv suffix keeps the text
// after an embedded NUL, and the literal split after \x1b stops the compiler from reading the
// following 7C as more hex digits.
constexpr WriteCase kWriteCases[] = {
    {"Text", "Hello", "Hello\n\n\n\n", 1, 6},
    {"CarriageReturn", "ab\rc", "cb\n\n\n\n", 1, 2},
    {"LineFeedKeepsColumn", "ab\ncd", "ab\n  cd\n\n\n", 2, 5},
    {"CrLf", "ab\r\ncd", "ab\ncd\n\n\n", 2, 3},
    {"Backspace", "abc\b\bX", "aXc\n\n\n\n", 1, 3},
    {"BackspaceStopsAtColumnOne", "\b\bA", "A\n\n\n\n", 1, 2},
    {"Tab", "a\tb\tc", "a       b       c\n\n\n\n", 1, 18},
    {"NothingDrawnForBellNulFormFeed", "a\a\0\f\vb"sv, "ab\n\n\n\n", 1, 3},
    {"ControlGlyphs", "\x01\x06\x0e\x1a\x1c\x1f\x7f", "\x01\x06\x0e\x1a\x1c\x1f\x7f\n\n\n\n", 1, 8},
    {"UpperHalf", "\xdb\xb0\xff", "\xdb\xb0\xff\n\n\n\n", 1, 4},
    {"CursorPositionH", "\x1b[3;4Hx", "\n\n   x\n\n", 3, 5},
    {"CursorPositionF", "\x1b[2;2fx", "\n x\n\n\n", 2, 3},
    {"MissingParamsAreOne", "ab\x1b[Hx\x1b[;3Hy\x1b[2;Hz", "xby\nz\n\n\n", 2, 2},
    {"PositionClamped", "\x1b[0;0Hx\x1b[200;0Hy", "x\n\n\n\n", 25, 2},
    {"CursorUpForward", "\x1b[5;5H\x1b[2A\x1b[3Cx", "\n\n       x\n\n", 3, 9},
    {"CursorDownBackDefaultOne", "\x1b[2;5H\x1b[B\x1b[Dx", "\n\n   x\n\n", 3, 5},
    {"CursorMovesClamped", "\x1b[3;3H\x1b[9A\x1b[99Dx\x1b[99B\x1b[99C", "x\n\n\n\n", 25, 80},
    {"SaveRestore", "\x1b[3;4H\x1b[s\x1b[1;1Hab\x1b[ux", "ab\n\n   x\n\n", 3, 5},
    {"PrivateAndRipQuerySwallowed", "\x1b[?25lA\x1b[!B\x1b[1!C\x1b[2!D", "ABCD\n\n\n\n", 1, 5},
    {"UnknownSequencesSwallowed",
     "\x1b[5nA\x1b(BB\x1b"
     "7C\x1b[1$pD\x1b[=3hE",
     "ABCDE\n\n\n\n", 1, 6},
    {"ControlByteBreaksSequence", "\x1b[12\r\nA", "\nA\n\n\n", 2, 2},
    {"EscRestartsSequence", "\x1b[1\x1b[2;2HA", "\n A\n\n\n", 2, 3},
    {"ClearToEndOfRow", "abcdef\x1b[1;3H\x1b[K", "ab\n\n\n\n", 1, 3},
    {"ClearToEndOfRowZero", "abcdef\r\nxyz\x1b[1;4H\x1b[0K", "abc\nxyz\n\n\n", 1, 4},
    {"ClearScreenHomesToWindow", "abc\r\ndef\x1b[2JX", "X\n\n\n\n", 1, 2},
    // 62 parameter bytes are acted on, 63 are consumed and ignored.
    {"LongestKeptSequence",
     "\x1b[000000000000000000000000000000000000000000000000000000000003;4Hx"
     "\x1b[0000000000000000000000000000000000000000000000000000000000005;5Hy",
     "\n\n   xy\n\n", 3, 6},
};

// Failure messages show the case's name instead of its raw control bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ConsoleWriteTest, Draws) {
  const WriteCase& c = GetParam();
  ConsoleScreen screen;
  screen.Write(c.bytes);
  EXPECT_EQ(screen.Dump(1, 5), c.rows);
  EXPECT_EQ(screen.Grid().cursorRow, c.row);
  EXPECT_EQ(screen.Grid().cursorColumn, c.column);
}

TEST_P(ConsoleWriteTest, DrawsTheSameWhenWrittenByteByByte) {
  const WriteCase& c = GetParam();
  ConsoleScreen whole, split;
  whole.Write(c.bytes);
  for (char b : c.bytes) split.Write(std::string_view(&b, 1));
  // Comparing whole grids covers the attributes and the cursor as well as the text.
  EXPECT_EQ(split.Grid(), whole.Grid());
  // Two writes, cut anywhere: inside a run of backslashes, just before a line end.
  for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
    // Each cut gets a fresh screen, since parser state left from an earlier one would spoil the
    // comparison. The loop's bounds keep both halves non-empty.
    ConsoleScreen halves;
    halves.Write(c.bytes.substr(0, cut));
    halves.Write(c.bytes.substr(cut));
    EXPECT_EQ(halves.Grid(), whole.Grid()) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleScreenTest, WritingInTheLastColumnWrapsToTheNextRow) {
  ConsoleScreen screen;
  screen.Write(std::string(80, 'a') + "b");
  EXPECT_EQ(screen.Dump(1, 2), std::string(80, 'a') + "\nb");
  EXPECT_EQ(screen.Grid().cursorRow, 2);
  EXPECT_EQ(screen.Grid().cursorColumn, 2);
  // From column 79 the next tab stop would be 81, so the tab ends at 80 and x is written there.
  // Column 200 is clamped to 80 in the same way for y.
  screen.Write("\x1b[4;79H\tx\x1b[6;200Hy");  // a tab stops at the last column
  std::string blanks(79, ' ');
  EXPECT_EQ(screen.Dump(4, 6), blanks + "x\n\n" + blanks + "y");
  // The wrap happens as soon as column 80 is written, without waiting for another character: after
  // y on row 6 the cursor is already on row 7.
  EXPECT_EQ(screen.Grid().cursorRow, 7);
  EXPECT_EQ(screen.Grid().cursorColumn, 1);
}

// Rows 1..23 numbered, row 24 a status row; the cursor on the window's bottom row.
class ConsoleScrollTest : public ::testing::Test {
 protected:
  // The letter tells which row a line came from: A for row 1, W for row 23, X for row 24. The
  // colour set last, 0x1F, marks blanks made by a scroll or clear apart from the original 0x07
  // cells.
  void SetUp() override {
    for (int row = 1; row <= 24; ++row) {
      screen.PutCell(row, 1, static_cast<unsigned char>('A' + row - 1), 0x07);
    }
    screen.SetColour(15, 1);
  }
  ConsoleScreen screen;
};

TEST_F(ConsoleScrollTest, LineFeedOnWindowBottomScrollsOnlyTheWindow) {
  screen.MoveCursor(23, 1);
  screen.Write("\r\nnew");
  // Row 1's A has scrolled away and each window row moved up by one, so W is now on row 22.
  EXPECT_EQ(screen.RowText(1), "B");
  EXPECT_EQ(screen.RowText(22), "W");
  EXPECT_EQ(screen.RowText(23), "new");
  EXPECT_EQ(screen.Grid().At(23, 70).attribute, 0x1F);  // new row blank in current colour
  EXPECT_EQ(screen.RowText(24), "X");                   // the status row stays
  EXPECT_EQ(screen.Grid().cursorRow, 23);
}

TEST_F(ConsoleScrollTest, WrapOnWindowBottomScrolls) {
  screen.MoveCursor(23, 80);
  // The # fills column 80 and wraps at once, which scrolls the window: # moves up to row 22
  // together with W, and z starts the new row 23.
  screen.Write("#z");
  EXPECT_EQ(screen.RowText(22), "W" + std::string(78, ' ') + "#");
  EXPECT_EQ(screen.RowText(23), "z");
  EXPECT_EQ(screen.RowText(24), "X");
}

TEST_F(ConsoleScrollTest, InnerWindowScrollsAlone) {
  screen.SetWindow(3, 5);
  screen.MoveCursor(5, 1);
  screen.Write("\n\n");
  // Two line feeds on row 5 push C and D out of the window and bring E to row 3. The rows above
  // and below it stay put.
  EXPECT_EQ(screen.Dump(1, 7), "A\nB\nE\n\n\nF\nG");
}

TEST_F(ConsoleScrollTest, BelowTheWindowTheCursorStopsAtTheLastRow) {
  screen.MoveCursor(24, 1);
  // The first line feed goes from row 24 to row 25; the other two have no effect. Scrolling
  // belongs to the window's bottom row, so nothing moves here.
  screen.Write("\n\n\nz");
  EXPECT_EQ(screen.RowText(1), "A");
  EXPECT_EQ(screen.RowText(25), "z");
}

TEST_F(ConsoleScrollTest, ClearScreenSequenceKeepsStatusRows) {
  screen.PutCell(25, 1, 'Y', 0x70);
  // The clear screen sequence covers the window only, unlike ClearAll, so output that clears the
  // screen leaves the status rows standing.
  screen.Write("\x1b[2J");
  EXPECT_EQ(screen.Dump(1, 23), std::string(22, '\n'));
  EXPECT_EQ(screen.Dump(24, 25), "X\nY");
  EXPECT_EQ(screen.Grid().At(12, 12).attribute, 0x1F);
}

TEST_F(ConsoleScrollTest, ClearToEndOfRowUsesCurrentColour) {
  screen.MoveCursor(2, 1);
  screen.Write("\x1b[K");
  EXPECT_EQ(screen.RowText(2), "");
  // Erased cells take the current attribute 0x1F, from the cursor's column through column 80,
  // instead of keeping their old 0x07.
  EXPECT_EQ(screen.Grid().At(2, 1).attribute, 0x1F);
  EXPECT_EQ(screen.Grid().At(2, 80).attribute, 0x1F);
  EXPECT_EQ(screen.RowText(3), "C");
}

struct SgrCase {
  const char* name;
  // Set through SetAttribute, not by a sequence. The difference matters for brightness, which the
  // sequence parser tracks for itself.
  unsigned char before;
  std::string_view bytes;
  unsigned char after;
};

// ANSI and PC colour numbers have their lowest and highest bits exchanged: 36;43 is ANSI 6 on 3
// and gives 0x63, PC 3 on 6. An attribute byte holds blink in 0x80, the background in 0x70,
// brightness in 0x08 and the colour in 0x07. With 0x4F before, ESC[34m keeps background 4 but
// drops the brightness, giving 0x41. Unknown parameters are skipped one at a time, so 38 does not
// take the 32 after it along.
constexpr SgrCase kSgrCases[] = {
    {"BrightWhite", 0x07, "\x1b[1;37;40m", 0x0F},
    {"BlinkingWhite", 0x07, "\x1b[5;37;40m", 0x87},
    {"NormalWhite", 0x8F, "\x1b[0;37;40m", 0x07},
    {"Reset", 0x9E, "\x1b[0m", 0x07},
    {"EmptyIsReset", 0x9E, "\x1b[m", 0x07},
    {"Red", 0x07, "\x1b[31m", 0x04},
    {"BrightYellowOnBlue", 0x07, "\x1b[1;33;44m", 0x1E},
    {"GreenOnMagenta", 0x07, "\x1b[32;45m", 0x52},
    {"CyanOnBrown", 0x07, "\x1b[36;43m", 0x63},
    // Intensity is the driver's own: a bright service colour does not make ESC[34m bright,
    // so a blinking normal colour (ESC[5;34;40m) stays normal after a bright line.
    {"BlueKeepsBackgroundNotServiceIntensity", 0x4F, "\x1b[34m", 0x41},
    {"BlinkingBlueAfterBrightServiceColour", 0x0F, "\x1b[5;34;40m", 0x81},
    {"BlueAfterDriverBold", 0x07, "\x1b[1m\x1b[34m", 0x09},
    {"BlackOnWhite", 0x07, "\x1b[30;47m", 0x70},
    {"BoldAddsToServiceColour", 0x04, "\x1b[1m", 0x0C},
    {"BlinkAddsToServiceColour", 0x1E, "\x1b[5m", 0x9E},
    {"ResetThenColourInOne", 0x9F, "\x1b[0;35m", 0x05},
    {"UnknownParamsIgnored", 0x07, "\x1b[4;7;38;32m", 0x02},
    {"PrivateFormIgnored", 0x07, "\x1b[?1m", 0x07},
    {"SplitAcrossWrites", 0x07, "\x1b[1;3|1mX", 0x0C},  // '|' marks the split
};

void PrintTo(const SgrCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleSgrTest : public ::testing::TestWithParam<SgrCase> {};

TEST_P(ConsoleSgrTest, SetsAttributeOfFollowingText) {
  const SgrCase& c = GetParam();
  ConsoleScreen screen;
  screen.SetAttribute(c.before);
  std::string_view bytes = c.bytes;
  std::size_t split = bytes.find('|');
  if (split != std::string_view::npos) {
    screen.Write(bytes.substr(0, split));
    // Drops the mark as well, so it is never written to the screen.
    bytes.remove_prefix(split + 1);
  }
  screen.Write(bytes);
  screen.Write("x");
  EXPECT_EQ(screen.Attribute(), c.after);
  // Writing x moved the cursor on by one, so the cell just before it carries the attribute under
  // test.
  EXPECT_EQ(screen.Grid().At(1, screen.Grid().cursorColumn - 1).attribute, c.after);
  EXPECT_EQ(screen.RowText(1).back(), 'x');  // the sequence itself drew nothing
  // Two characters are allowed because the split case draws its own X before this x.
  EXPECT_LE(screen.RowText(1).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleSgrTest, ::testing::ValuesIn(kSgrCases),
                         [](const auto& info) { return std::string(info.param.name); });

// RIP command lines vanish from the local copy; text around them is drawn.
struct RipCase {
  const char* name;
  std::string_view bytes;
  std::string_view rows;  // Dump(1, 3)
};

// A command line is recognised at the start of the stream or right after a line end. Column 1
// alone is not enough: after a cursor position or colour sequence the same bytes are text. The
// line end goes with the command, so the text around it closes up. An odd run of backslashes
// before the line end continues the command and an even run ends it, counted anew on each line:
// three go on to the next line, and the two there finish it.
constexpr RipCase kRipCases[] = {
    {"AtStart", "!|c0F|L00001E1E\r\nText", "Text\n\n"},
    {"AfterLineEnd", "Hi\r\n!|c02\r\nThere", "Hi\nThere\n"},
    {"ScreenFileHeader", "\r\n!|*\r\n!|w0000270O02\r\n!|#|#|#\r\nMenu", "\nMenu\n"},
    {"AfterBareLf", "a\n!|c02\nb", "a\n b\n"},
    {"AfterBareCr", "abc\r!|x\rZ", "Zbc\n\n"},
    {"BareCrEndsCommandLine", "!|x\rY", "Y\n\n"},
    {"Continuation", "!|Tone\\\r\ntwo\r\nX", "X\n\n"},
    {"LiteralBackslashEnds", "!|Tone\\\\\r\nX", "X\n\n"},
    {"EscapedBackslashContinues", "!|Tone\\\\\\\r\nmore\r\nX", "X\n\n"},
    {"BackslashesOnlyContinue", "!|\\\\\\\r\n\\\\\r\nX", "X\n\n"},
    {"SequencesInsideSwallowed", "!|x\x1b[5;5Hy\x1b[2J\r\nZ", "Z\n\n"},
    {"MidLineIsText", "ab!|c02\r\n", "ab!|c02\n\n"},
    {"AfterCursorPositionIsText", "\x1b[1;1f!|c0F\r\n", "!|c0F\n\n"},
    {"AfterColourIsText", "\r\n\x1b[0m!|x", "\n!|x\n"},
    {"BangAloneIsText", "!hello\r\n!\r\n!", "!hello\n!\n!"},
    {"BangThenLineEnd", "!\r\nx", "!\nx\n"},
    {"BangThenEscape", "!\x1b[31mx", "!x\n\n"},
};

void PrintTo(const RipCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleRipTest : public ::testing::TestWithParam<RipCase> {};

TEST_P(ConsoleRipTest, SkipsCommandLines) {
  const RipCase& c = GetParam();
  ConsoleScreen screen;
  screen.Write(c.bytes);
  // A final '!' is held back until the next byte shows whether '|' follows. A NUL settles that and
  // draws nothing itself.
  screen.Write(std::string_view("\0", 1));  // a held '!' is not the end of the text
  EXPECT_EQ(screen.Dump(1, 3), c.rows);
}

TEST_P(ConsoleRipTest, SkipsCommandLinesSplitAcrossWrites) {
  const RipCase& c = GetParam();
  ConsoleScreen whole, split;
  whole.Write(c.bytes);
  for (char b : c.bytes) split.Write(std::string_view(&b, 1));
  // No NUL is added here, so a final '!' is still held on both screens and the grids must agree in
  // that state too.
  EXPECT_EQ(split.Grid(), whole.Grid());
  // Two writes, cut anywhere: inside a run of backslashes, just before a line end.
  for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
    ConsoleScreen halves;
    halves.Write(c.bytes.substr(0, cut));
    halves.Write(c.bytes.substr(cut));
    EXPECT_EQ(halves.Grid(), whole.Grid()) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleRipTest, ::testing::ValuesIn(kRipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleScreenTest, CommandLineLeavesCursorWhereTheTextWas) {
  ConsoleScreen screen;
  screen.Write("\x1b[5;7Hab\r\n");
  screen.Write("!|c0F|L0000\r\n!|#|#|#\r\n");
  // The text's own line end moved the cursor to row 6; the two command lines and their line ends
  // moved it no further.
  EXPECT_EQ(screen.Grid().cursorRow, 6);
  EXPECT_EQ(screen.Grid().cursorColumn, 1);
  screen.Write("!|unfinished");  // a command line without its end swallows what follows
  screen.Write("still command\r\nText");
  // "Text" lands on row 6, where the cursor stood before the unfinished command began.
  EXPECT_EQ(screen.Dump(5, 6), "      ab\nText");
}

TEST(ConsoleScreenTest, DumpTrimsTrailingBlanksAndJoinsRows) {
  ConsoleScreen screen;
  screen.Write("a b  \r\n\r\n  c   ");
  screen.PutCell(2, 5, 0, 0x07);  // NUL shows blank
  EXPECT_EQ(screen.Dump(1, 3), "a b\n\n  c");
  EXPECT_EQ(screen.RowText(3), "  c");
  // A row off the screen reads as empty.
  EXPECT_EQ(screen.RowText(0), "");
  // The range is cut to the screen: only rows 24 and 25 are left, both empty and joined by one
  // line end.
  EXPECT_EQ(screen.Dump(24, 30), "\n");
}

}  // namespace
