/*
 * Pins down the exact bytes RenderScreenDiff produces to bring a terminal from an old grid to a
 * new one, and the Unicode character shown for a PC character. A test copies the grid, changes the
 * screen and compares the copy with the new grid; a null old grid asks for a full drawing. The
 * output moves to a run of changed cells, sets the colour if it differs from the last one sent,
 * writes the glyphs, and ends by placing the cursor and showing or hiding it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "console/console_screen.h"

namespace {

// The colour sequence for attribute 0x07. Colour sequences here start with a reset, so brightness
// or blink from an earlier run cannot carry over.
constexpr std::string_view kGrey = "\x1b[0;37;40m";

TEST(RenderScreenDiffTest, FullRenderDrawsEveryRowFromHome) {
  ConsoleScreen screen;
  // PC and ANSI colours number red and blue the other way round: 14 is bright (8) plus 6, sent as
  // 1;33, and background 1 is sent as 44.
  screen.SetColour(14, 1);
  screen.Write("Hi");
  // 0x8C is blink (0x80) plus bright red (12) on black, expected below as 1;5;31;40.
  screen.PutCell(25, 80, 219, 0x8C);
  screen.MoveCursor(3, 4);
  std::string out = RenderScreenDiff(nullptr, screen.Grid());

  std::string expected = "\x1b[H\x1b[0;1;33;44mHi" + std::string(kGrey) + std::string(78, ' ');
  for (int row = 2; row <= 24; ++row) {
    // Rows 2 to 24 repeat no colour, because the grey set after "Hi" is still in force.
    expected += "\x1b[" + std::to_string(row) + ";1H" + std::string(80, ' ');
  }
  expected += "\x1b[25;1H" + std::string(79, ' ') + "\x1b[0;1;5;31;40m\xe2\x96\x88";
  expected += "\x1b[3;4H\x1b[?25h";
  EXPECT_EQ(out, expected);
}

TEST(RenderScreenDiffTest, UnchangedGridGivesOnlyTheCursor) {
  ConsoleScreen screen;
  screen.Write("text");
  // This must be a copy taken before the next changes; a reference to the live grid would leave
  // nothing to compare.
  ScreenGrid old = screen.Grid();
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid()), "\x1b[1;5H\x1b[?25h");
  screen.ShowCursor(false);
  screen.MoveCursor(25, 80);
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid()), "\x1b[25;80H\x1b[?25l");
}

TEST(RenderScreenDiffTest, OneChangedCellIsOneMoveColourAndGlyph) {
  ConsoleScreen screen;
  ScreenGrid old = screen.Grid();
  screen.PutCell(5, 10, 3, 0x0C);
  // PutCell leaves the cursor at home, so the output has to go back to 1;1 after drawing the cell.
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid()),
            "\x1b[5;10H\x1b[0;1;31;40m\xe2\x99\xa5\x1b[1;1H\x1b[?25h");
}

TEST(RenderScreenDiffTest, RunsShareMovesAndColours) {
  ConsoleScreen screen;
  ScreenGrid old = screen.Grid();
  screen.MoveCursor(3, 3);
  screen.SetColour(2, 0);
  screen.Write("ab");
  // 23 is 16 for blink plus colour 7.
  screen.SetColour(23, 6);  // light grey blinking on brown
  screen.Write("c");
  screen.SetColour(2, 0);
  screen.Write("d");
  // Columns 7 and 8 are unchanged, so column 9 needs its own move, but its colour 0x02 is the one
  // already in force and is not sent again. The cursor stays in column 7, after the d.
  screen.PutCell(3, 9, 'e', 0x02);
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid()),
            "\x1b[3;3H\x1b[0;32;40mab\x1b[0;5;37;43mc\x1b[0;32;40md\x1b[3;9He\x1b[3;7H\x1b[?25h");
}

TEST(RenderScreenDiffTest, ColourOnlyChangeRedrawsTheCell) {
  ConsoleScreen screen;
  ScreenGrid old = screen.Grid();
  // The character is still a blank; only the attribute went from 0x07 to 0x10, black on blue.
  screen.PutCell(1, 1, ' ', 0x10);
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid()), "\x1b[1;1H\x1b[0;30;44m \x1b[1;1H\x1b[?25h");
}

TEST(RenderScreenDiffTest, AfterTheLastColumnTheNextRowIsReachedByAMove) {
  // A terminal parks its cursor in the margin after column 80; relying on it to wrap
  // would put the next cell in the wrong place on terminals without auto-margin.
  ConsoleScreen screen;
  ScreenGrid old = screen.Grid();
  screen.PutCell(1, 80, 'a', 0x07);
  // Both cells have attribute 0x07, so the colour is sent once although a move lies between them.
  screen.PutCell(2, 1, 'b', 0x07);
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid()),
            "\x1b[1;80H" + std::string(kGrey) + "a\x1b[2;1Hb\x1b[1;1H\x1b[?25h");
}

// A terminal smaller than the model (80x24 over ssh, a narrow window) gets nothing past
// its edge: a cell beyond its last column would wrap onto the next row, a row beyond its
// last would land on the last one.
TEST(RenderScreenDiffTest, FullRenderStopsAtTheTerminalsEdge) {
  ConsoleScreen screen;
  screen.Write("Hi");
  // With 24 rows of 70 columns this is the last cell that can be shown. The X beside it and the S
  // on row 25 fall outside and must leave no trace in the output.
  screen.PutCell(24, 70, 'E', 0x07);
  screen.PutCell(24, 71, 'X', 0x07);
  screen.PutCell(25, 1, 'S', 0x70);
  screen.MoveCursor(3, 4);
  std::string expected = "\x1b[H" + std::string(kGrey) + "Hi" + std::string(68, ' ');
  for (int row = 2; row <= 24; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1H" + std::string(row < 24 ? 70 : 69, ' ');
  }
  expected += "E\x1b[3;4H\x1b[?25h";
  EXPECT_EQ(RenderScreenDiff(nullptr, screen.Grid(), 24, 70), expected);
  // A size the terminal does not tell is the model's own.
  EXPECT_EQ(RenderScreenDiff(nullptr, screen.Grid(), 0, 0),
            RenderScreenDiff(nullptr, screen.Grid()));
}

TEST(RenderScreenDiffTest, ChangesPastTheEdgeAreNotDrawnAndACursorThereIsHidden) {
  ConsoleScreen screen;
  ScreenGrid old = screen.Grid();
  screen.PutCell(25, 5, 'x', 0x07);
  screen.PutCell(10, 75, 'y', 0x07);
  screen.PutCell(10, 70, 'z', 0x07);
  screen.PutCell(11, 1, 'w', 0x07);
  // Row 25 does not exist on a 24-row terminal: the cursor is placed on row 24 instead and hidden,
  // so it does not blink in a false position.
  screen.MoveCursor(25, 3);
  // After the last column drawn the next cell is reached by a move, as after column 80.
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid(), 24, 70),
            "\x1b[10;70H" + std::string(kGrey) + "z\x1b[11;1Hw\x1b[24;3H\x1b[?25l");
  screen.MoveCursor(5, 71);
  // With 25 rows the x on row 25 comes into view, while the cursor in column 71 is drawn back to
  // column 70 and hidden.
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid(), 25, 70),
            "\x1b[10;70H" + std::string(kGrey) + "z\x1b[11;1Hw\x1b[25;5Hx\x1b[5;70H\x1b[?25l");
  // A terminal larger than the model shows all of it, as an 80x25 one does.
  EXPECT_EQ(RenderScreenDiff(&old, screen.Grid(), 50, 132), RenderScreenDiff(&old, screen.Grid()));
}

TEST(RenderScreenDiffTest, ScrolledWindowRedrawsMovedRowsOnly) {
  ConsoleScreen screen;
  screen.Write("one\r\ntwo");
  screen.PutCell(24, 1, 'S', 0x70);
  ScreenGrid old = screen.Grid();
  screen.SetWindow(1, 2);
  screen.Write("\n");
  std::string out = RenderScreenDiff(&old, screen.Grid());
  // The line feed scrolls only rows 1 and 2: "two" replaces "one", and three blanks wipe its old
  // place. Row 24 lies outside the window and is not sent. The cursor keeps column 4.
  EXPECT_EQ(out, "\x1b[1;1H" + std::string(kGrey) + "two\x1b[2;1H   \x1b[2;4H\x1b[?25h");
}

TEST(RenderScreenDiffTest, NulDrawsAsBlank) {
  ConsoleScreen screen;
  // Terminals skip a NUL without moving on, which would shift the rest of the row left, so a space
  // has to be sent.
  screen.PutCell(1, 1, 0, 0x07);
  std::string out = RenderScreenDiff(nullptr, screen.Grid());
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_EQ(out.substr(0, 3 + kGrey.size() + 80),
            "\x1b[H" + std::string(kGrey) + std::string(80, ' '));
}

struct GlyphCase {
  unsigned char character;
  std::string_view utf8;
};

constexpr GlyphCase kGlyphs[] = {
    {0, " "},        {1, "\u263a"},   {2, "\u263b"},   {3, "\u2665"},   {7, "\u2022"},
    {13, "\u266a"},  {24, "\u2191"},  {25, "\u2193"},  {26, "\u2192"},  {27, "\u2190"},
    {31, "\u25bc"},  {32, " "},       {65, "A"},       {92, "\\"},      {126, "~"},
    {127, "\u2302"}, {128, "\u00c7"}, {130, "\u00e9"}, {155, "\u00a2"}, {158, "\u20a7"},
    {176, "\u2591"}, {179, "\u2502"}, {196, "\u2500"}, {201, "\u2554"}, {206, "\u256c"},
    {219, "\u2588"}, {223, "\u2580"}, {224, "\u03b1"}, {225, "\u00df"}, {227, "\u03c0"},
    {236, "\u221e"}, {251, "\u221a"}, {254, "\u25a0"}, {255, "\u00a0"},
};

// gtest finds this by argument lookup in the same namespace; the int cast prints the byte as a
// number rather than as a raw character.
void PrintTo(const GlyphCase& c, std::ostream* os) {
  *os << int{c.character};
}

class PcCharacterTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(PcCharacterTest, IsTheCodePageGlyph) {
  EXPECT_EQ(PcCharacterUtf8(GetParam().character), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Render, PcCharacterTest, ::testing::ValuesIn(kGlyphs),
                         [](const auto& info) {
                           return "Byte" + std::to_string(info.param.character);
                         });

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): the three bytes e2 96 88
// count as one character.
int Utf8CodePoints(std::string_view text) {
  int count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

TEST(PcCharacterTableTest, EveryByteIsOneDistinctCharacter) {
  std::set<std::string_view> seen;
  // Byte 0 is left out because it shows as a blank, the same glyph as byte 32.
  for (int c = 1; c < 256; ++c) {
    std::string_view glyph = PcCharacterUtf8(static_cast<unsigned char>(c));
    EXPECT_EQ(Utf8CodePoints(glyph), 1) << "byte " << c;
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << c << " repeats a glyph";
  }
}

}  // namespace
