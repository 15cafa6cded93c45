/*
 * Pins down the exact bytes that the terminal output functions send and the cursor position they
 * track. Tests set the session flags (local or remote, graphics, ANSI), call PrintAt, ClearScreen,
 * NewLines or ClearToEndOfLine, and compare fake.sent with sequences written out by hand. The
 * fake's local screen shows what the sysop would see, and terminal.cursorRow and
 * terminal.cursorColumn must agree with the text printed. The tables cover markup, placement,
 * colours and backgrounds. Sent bytes accumulate, so a test with several steps clears fake.sent
 * between them.
 */
#include "terminal/output.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/markup.h"
#include "tests/support/door_test.h"

namespace {

// Colour prefixes spelled out, so the expectations do not lean on ColourSequences.
const std::string kWhite = Esc("[0;37;40m");        // 7 on 0
const std::string kWhiteBlink = Esc("[5;37;40m");   // 7 on 0, blinking
const std::string kBright = Esc("[1;37;40m");       // 15 on 0
// The same bytes as kWhiteBlink: the 5 switches blinking on and says nothing about intensity.
// Blinking bright white is therefore expected as kBright followed by this one.
const std::string kBrightBlink = Esc("[5;37;40m");  // second copy of 15 on 0
const std::string kCyanBright = Esc("[1;36;40m");   // 11 on 0
const std::string kCyan = Esc("[0;36;40m");         // 3 on 0
const std::string kCyanBlink = Esc("[5;36;40m");    // 3 on 0, blinking
const std::string kRedBright = Esc("[1;31;40m");    // 12 on 0
const std::string kReset = Esc("[0m");

class OutputTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    BeAnsiCaller(false);
  }
  // Text in 7 on 0 at row 1, column 1 with markup on.
  void PrintMarked(const std::string& text, bool blink = false) {
    // The fixed start at column 1 lets the markup cases expect a final column of 1 plus the plain
    // length.
    PrintAt(
        text,
        {.foreground = Colour::kLightGrey, .blink = blink, .row = 1, .column = 1, .markup = true});
  }
};

// The codes take no columns: 27 visible characters from column 10 leave the cursor at 37. Eight of
// them precede ENTER, which puts its E at column 18. Attribute 0x8F is the blink bit 0x80 plus
// colour 15.
TEST_F(OutputTest, PressEnterPromptIsSentByteExact) {
  session.localDisplay = true;
  PrintAt(" Press (%}ENTER}) to Continue ",
          {.foreground = Colour::kLightGrey, .row = 5, .column = 10, .markup = true});
  EXPECT_EQ(fake.sent, Esc("[5;10f") + kWhite + " Press (" + kReset + kBright + kBrightBlink +
                           "ENTER" + kReset + kWhite + ") to Continue " + kReset);
  EXPECT_EQ(terminal.cursorRow, 5);
  EXPECT_EQ(terminal.cursorColumn, 37);
  // The local screen shows the plain text, ENTER in blinking bright white.
  EXPECT_EQ(fake.Screen().RowText(5), std::string(9, ' ') + " Press (ENTER) to Continue");
  EXPECT_EQ(fake.Screen().Grid().At(5, 18).attribute, 0x8F);
  EXPECT_EQ(fake.Screen().Grid().At(5, 11).attribute, 0x07);
}

// One markup text and its translation; plainLength counts only the characters left once the codes
// are gone.
struct MarkupCase {
  const char* name;
  const char* text;
  int16_t blink;
  std::string body;  // what the caller receives between the position and the final reset
  int16_t plainLength;
};

class MarkupTest : public OutputTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(MarkupTest, TranslatesSpans) {
  const MarkupCase& c = GetParam();
  PrintMarked(c.text, c.blink);
  EXPECT_EQ(fake.sent, Esc("[1;1f") + c.body + kReset);
  EXPECT_EQ(terminal.cursorColumn, 1 + c.plainLength);
}

// A pair of equal code characters encloses a coloured span: @ gives 11, ^ gives 12 and } gives 15.
// A leading * lowers the intensity (11 becomes 3) and % adds blinking, in either order, for that
// one span only. "@a@b" thus sends the call colour, a reset, bright cyan "a", a reset, and the
// call colour again before "b". After an inner span the text returns to the call colour, not to
// the outer span's, so the "c" of "@a^b^c@" is white. A code without a partner, or a % without a
// code, stays as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    ::testing::Values(MarkupCase{"SpanThenCallColour", "@a@b", 0,
                                 kWhite + kReset + kCyanBright + "a" + kReset + kWhite + "b", 2},
                      MarkupCase{"StarIsNormalIntensity", "*@a@", 0,
                                 kWhite + kReset + kCyan + "a" + kReset + kWhite, 1},
                      MarkupCase{"PercentStarBlinks", "%*@a@", 0,
                                 kWhite + kReset + kCyanBlink + "a" + kReset + kWhite, 1},
                      MarkupCase{"StarPercentBlinks", "*%@a@", 0,
                                 kWhite + kReset + kCyanBlink + "a" + kReset + kWhite, 1},
                      MarkupCase{"PercentWithoutCode", "50% off", 0, kWhite + "50% off", 7},
                      MarkupCase{"UnpairedCode", "a@b", 0, kWhite + "a@b", 3},
                      MarkupCase{"InnerSpanEndsInCallColour", "@a^b^c@", 0,
                                 kWhite + kReset + kCyanBright + "a" + kReset + kRedBright + "b" +
                                     kReset + kWhite + "c" + kReset + kWhite,
                                 3},
                      MarkupCase{
                          "BlinkingCallBlinksTail", "@a@b", 1,
                          kWhiteBlink + kReset + kCyanBright + "a" + kReset + kWhiteBlink + "b", 2},
                      MarkupCase{"TwoSpansOfOneCode", "%}A} }B}", 0,
                                 kWhite + kReset + kBright + kBrightBlink + "A" + kReset + kWhite +
                                     " " + kReset + kBright + "B" + kReset + kWhite,
                                 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Without markup all eight characters count as text, so the cursor ends at 1 + 8 = 9.
TEST_F(OutputTest, MarkupOffSendsTextVerbatim) {
  PrintAt("%}ENTER}", {.foreground = Colour::kLightGrey, .row = 1, .column = 1});
  EXPECT_EQ(fake.sent, Esc("[1;1f") + kWhite + "%}ENTER}" + kReset);
  EXPECT_EQ(terminal.cursorColumn, 9);
}

// A bright colour needs two sequences, intensity first and then blink; a normal one needs only the
// blinking sequence.
TEST_F(OutputTest, BlinkRule) {
  PrintAt("x", {.foreground = Colour::kWhite, .blink = true, .row = 1, .column = 1});
  EXPECT_EQ(fake.sent, Esc("[1;1f") + kBright + kBrightBlink + "x" + kReset);
  fake.sent.clear();
  PrintAt("x", {.foreground = Colour::kLightGrey, .blink = true, .row = 1, .column = 1});
  EXPECT_EQ(fake.sent, Esc("[1;1f") + kWhiteBlink + "x" + kReset);
}

// A row or column of 0 means the cursor's present one, which is why the table can preset the
// column.
struct PlaceCase {
  const char* name;
  int16_t presetColumn;
  int16_t row, column, centre;
  int textLength;
  std::string position;  // the position sequence sent
  int16_t columnAfter;
};

class PlaceTest : public OutputTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, ClampsAndCentres) {
  const PlaceCase& c = GetParam();
  terminal.cursorColumn = c.presetColumn;
  std::string text(c.textLength, 'x');
  // The table keeps the old numeric flag: only 1 ever asked for centring.
  PrintAt(text, {.foreground = Colour::kLightGrey,
                 .row = c.row,
                 .column = c.column,
                 .centre = c.centre == 1});
  EXPECT_EQ(fake.sent, Esc(c.position) + kWhite + text + kReset);
  EXPECT_EQ(terminal.cursorColumn, c.columnAfter);
  EXPECT_GE(terminal.cursorRow, 1);
  EXPECT_LE(terminal.cursorRow, 23);
}

// Row 30 is pulled back to 23, and a kept column of 95 to 80. Centring starts at (80 - length) /
// 2: 20 characters start at 30 and end at 50, 76 start at 2 and end at 78. For 80 characters the
// result 0 is raised to 1. Text of 81 cannot be centred and keeps its column 5. The column
// afterwards is start plus length, held at 80: 75 + 10 gives 80, not 85.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceTest,
    ::testing::Values(PlaceCase{"RowBelowWindow", 1, 30, 5, 0, 1, "[23;5f", 6},
                      PlaceCase{"KeptColumnClamped", 95, 2, 0, 0, 1, "[2;80f", 80},
                      PlaceCase{"TextPastColumn80", 1, 2, 75, 0, 10, "[2;75f", 80},
                      PlaceCase{"Centre80", 1, 2, 5, 1, 80, "[2;1f", 80},
                      PlaceCase{"Centre76", 1, 2, 5, 1, 76, "[2;2f", 78},
                      PlaceCase{"Centre20", 1, 2, 5, 1, 20, "[2;30f", 50},
                      PlaceCase{"Centre81NotCentred", 1, 2, 5, 1, 81, "[2;5f", 80},
                      PlaceCase{"CentreOnlyWhenExactlyOne", 1, 2, 5, -1, 20, "[2;5f", 25}),
    [](const auto& info) { return std::string(info.param.name); });

// The second call still sends a position of its own, computed from the tracked cursor: 5 + 3 = 8,
// then 8 + 2 = 10.
TEST_F(OutputTest, ZeroRowAndColumnContinueAtTheCursor) {
  PrintAt("abc", {.foreground = Colour::kLightGrey, .row = 3, .column = 5});
  PrintAt("de", {.foreground = Colour::kLightGrey});
  EXPECT_EQ(fake.sent,
            Esc("[3;5f") + kWhite + "abc" + kReset + Esc("[3;8f") + kWhite + "de" + kReset);
  EXPECT_EQ(terminal.cursorColumn, 10);
}

// Position, colour and blinking are all left out for such a caller, and the markup codes are
// removed rather than sent. The bell and the line end are plain control characters and still go.
TEST_F(OutputTest, PlainTerminalGetsPlainTextOnly) {
  session.graphicsTerminal = false;
  PrintAt(" Press (%}ENTER}) to Continue ", {.foreground = Colour::kLightGrey,
                                             .blink = true,
                                             .bell = true,
                                             .row = 5,
                                             .column = 10,
                                             .markup = true});
  EXPECT_EQ(fake.sent, " Press (ENTER) to Continue \a");
  fake.sent.clear();
  PrintAt("line", {.foreground = Colour::kLightGrey, .newline = true});
  EXPECT_EQ(fake.sent, "line\r\n");
}

// Only the colour sequences disappear; the position and the closing reset are still sent, and the
// markup codes are still taken out.
TEST_F(OutputTest, NoColourWhenAnsiIsOff) {
  session.ansiEnabled = false;
  PrintAt("@Hi@", {.foreground = Colour::kLightRed,
                   .background = Colour::kRed,
                   .blink = true,
                   .row = 2,
                   .column = 3,
                   .markup = true});
  EXPECT_EQ(fake.sent, Esc("[2;3f") + "Hi" + kReset);
  // With ANSI off, a request for 12 on 4 is answered with 15 on 0.
  EXPECT_EQ(ColourSequences(12, 4), std::make_pair(Esc("[1;37;"), std::string("40m")));
}

// Nothing goes down the line in a local session, not even the bell; the converted text shows on
// the local screen alone.
TEST_F(OutputTest, CaseConversionAndLocalCall) {
  session.localMode = true;
  session.localDisplay = true;
  PrintAt("MiXed", {.foreground = Colour::kLightGrey,
                    .bell = true,
                    .row = 1,
                    .column = 1,
                    .letterCase = LetterCase::kUpper});
  PrintAt("MiXed", {.foreground = Colour::kLightGrey,
                    .bell = true,
                    .row = 2,
                    .column = 1,
                    .letterCase = LetterCase::kLower});
  EXPECT_EQ(fake.sent, "");
  EXPECT_EQ(fake.Screen().RowText(1), "MIXED");
  EXPECT_EQ(fake.Screen().RowText(2), "mixed");
  EXPECT_EQ(fake.Screen().Attribute(), 0x0F);  // local colour back to 15 on 0
}

struct ColourCase {
  int16_t foreground, background;
  const char* fore;
  const char* back;
};

class ColourTest : public OutputTest, public ::testing::WithParamInterface<ColourCase> {};

// The two halves join into one sequence: "[0;34;" and "44m" make ESC[0;34;44m.
TEST_P(ColourTest, Sequences) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(ColourSequences(c.foreground, c.background),
            std::make_pair(Esc(c.fore), std::string(c.back)));
}

// PC colour numbers and ANSI digits order blue and red differently, so 1 becomes 34 and 4 becomes
// 31. From 8 up the intensity digit is 1 and the hue is that of the number less 8: 9 is bright 34.
// Foregrounds outside 0 to 15 fall back to bright white, and the backgrounds 8 and -1 to black.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourTest,
    ::testing::Values(ColourCase{0, 0, "[0;30;", "40m"}, ColourCase{1, 1, "[0;34;", "44m"},
                      ColourCase{2, 2, "[0;32;", "42m"}, ColourCase{3, 3, "[0;36;", "46m"},
                      ColourCase{4, 4, "[0;31;", "41m"}, ColourCase{5, 5, "[0;35;", "45m"},
                      ColourCase{6, 6, "[0;33;", "43m"}, ColourCase{7, 7, "[0;37;", "47m"},
                      ColourCase{8, 8, "[1;30;", "40m"}, ColourCase{9, -1, "[1;34;", "40m"},
                      ColourCase{14, 0, "[1;33;", "40m"}, ColourCase{15, 0, "[1;37;", "40m"},
                      ColourCase{16, 0, "[1;37;", "40m"}, ColourCase{-1, 0, "[1;37;", "40m"}));

// A start of 1 takes in the very first character. Prefixes go together with their code, so "a*%@b"
// becomes "ab", while the bare closing } of "%}ENTER}" stays. Removing the first "*@" of "*@*@"
// leaves the second in place, and a start of 3 in "*@x*@" spares the one before it. Prefixes that
// lead to no code are ordinary text.
TEST_F(OutputTest, StripColourCodesLeavesAdjacentPrefixedCode) {
  struct {
    const char* text;
    int start;
    const char* stripped;
  } cases[] = {
      {"%}ENTER}", 1, "ENTER}"}, {"a*%@b", 1, "ab"},  {"*@*@", 1, "*@"},
      {"50% off", 1, "50% off"}, {"*@x*@", 3, "*@x"}, {"%*", 1, "%*"},
  };
  for (const auto& c : cases) {
    // A copy, because StripColourCodes edits the string it is given.
    std::string text = c.text;
    StripColourCodes(text, c.start);
    EXPECT_EQ(text, c.stripped) << c.text;
  }
}

struct ClearCase {
  int16_t background;
  const char* back;
};

class ClearScreenTest : public OutputTest, public ::testing::WithParamInterface<ClearCase> {};

// The cursor is first moved away from the corner, so that finding it at row 1, column 1 proves the
// clear reset it.
TEST_P(ClearScreenTest, BackgroundBroughtIntoRange) {
  terminal.cursorRow = 12;
  terminal.cursorColumn = 40;
  ClearScreen(GetParam().background);
  EXPECT_EQ(fake.sent, Esc("[1;37;") + GetParam().back + Esc("[2J"));
  EXPECT_EQ(terminal.cursorRow, 1);
  EXPECT_EQ(terminal.cursorColumn, 1);
}

// The expected colours are the remainders by 8: 9 gives 1 (44), 20 gives 4 (41), 27 gives 3 (46),
// 31 gives 7 (47) and 40 gives 0.
INSTANTIATE_TEST_SUITE_P(Backgrounds, ClearScreenTest,
                         ::testing::Values(ClearCase{0, "40m"}, ClearCase{9, "44m"},
                                           ClearCase{20, "41m"}, ClearCase{27, "46m"},
                                           ClearCase{31, "47m"}, ClearCase{40, "40m"}));

// The requested background still counts on the local screen: 0x1F is background 1 with foreground
// 15.
TEST_F(OutputTest, ClearScreenOnPlainTerminalSendsFormFeedAndClearsLocally) {
  session.graphicsTerminal = false;
  session.localDisplay = true;
  fake.Screen().Write("old text");
  ClearScreen(1);
  EXPECT_EQ(fake.sent, "\f");
  EXPECT_EQ(fake.Screen().RowText(1), "");
  EXPECT_EQ(fake.Screen().Grid().At(1, 1).attribute, 0x1F);
  EXPECT_NE(fake.Screen().RowText(25), "");  // the status rows were drawn again
}

// A count of zero must not even return the cursor to column 1.
TEST_F(OutputTest, NewLines) {
  terminal.cursorColumn = 9;
  NewLines(0);
  EXPECT_EQ(fake.sent, "");
  EXPECT_EQ(terminal.cursorColumn, 9);

  terminal.cursorRow = 22;
  NewLines(3);
  EXPECT_EQ(fake.sent, std::string("\r\n\r\n\r\n\r\n\r\n"));  // two extra pairs past row 23
  EXPECT_EQ(terminal.cursorRow, 23);
  EXPECT_EQ(terminal.cursorColumn, 1);

  fake.sent.clear();
  // The cursor is on row 23 here, where two line ends would otherwise bring two extra pairs; with
  // a lone CR as the last input result just the two are sent.
  kernel.inputResult = "\r";
  NewLines(2);
  EXPECT_EQ(fake.sent, "\r\n\r\n");
}

// The remote clear positions, erases in 15 on the given background, and positions again, so the
// tracked cursor ends at the cleared spot. Each positioning is an empty print in 0 on 0.
TEST_F(OutputTest, ClearToEndOfLineRemoteMovesCursorThere) {
  terminal.cursorRow = 3;
  terminal.cursorColumn = 7;
  ClearToEndOfLine(5, 10, 1);
  std::string moveThere = Esc("[5;10f") + Esc("[0;30;40m") + kReset;
  EXPECT_EQ(fake.sent, moveThere + Esc("[1;37;44m") + Esc("[0K") + moveThere);
  EXPECT_EQ(terminal.cursorRow, 5);
  EXPECT_EQ(terminal.cursorColumn, 10);

  fake.sent.clear();
  // Row 24 and column 81 lie outside the 23 by 80 area, so these calls do nothing.
  ClearToEndOfLine(24, 1, 0);
  ClearToEndOfLine(5, 81, 0);
  EXPECT_EQ(fake.sent, "");
}

// Unlike the remote case, the cursor returns to where it was, both in the tracked position and on
// the screen. Clearing from column 5 leaves "row " of row 23, which reads back without its
// trailing blank.
TEST_F(OutputTest, ClearToEndOfLineLocalKeepsCursorAndWindow) {
  session.localMode = true;
  session.localDisplay = true;
  PrintAt("row twenty-two", {.foreground = Colour::kLightGrey, .row = 22, .column = 1});
  PrintAt("row twenty-three", {.foreground = Colour::kLightGrey, .row = 23, .column = 1});
  terminal.cursorRow = 4;
  terminal.cursorColumn = 6;
  ClearToEndOfLine(23, 5, 0);
  EXPECT_EQ(fake.Screen().RowText(22), "row twenty-two");  // nothing scrolled
  EXPECT_EQ(fake.Screen().RowText(23), "row");
  EXPECT_EQ(terminal.cursorRow, 4);
  EXPECT_EQ(terminal.cursorColumn, 6);
  EXPECT_EQ(fake.Screen().Grid().cursorRow, 4);
  EXPECT_EQ(fake.Screen().Grid().cursorColumn, 6);
}

// Leaving in the middle would cut off the remaining sends, so the loss is noted and the program
// ends only once ClearToEndOfLine has finished. The first send is the positioning during which the
// line drops; the next two must still follow.
TEST_F(OutputTest, CarrierLossIsActedOnAfterTheOutermostOperation) {
  kernel.localCommand = true;  // leaving writes no drop file
  // Armed so that a lost carrier ends the program, which ExpectExit sees as a DoorExit.
  kernel.carrierTrapArmed = true;
  fake.HangUpWhileSending();
  ExpectExit([] { ClearToEndOfLine(5, 10, 1); });
  // The nested PrintAt that lost the carrier did not end the operation: the clearing
  // line and the second positioning were still sent.
  ASSERT_GE(fake.sends.size(), 3u);
  EXPECT_EQ(fake.sends[1], Esc("[1;37;44m") + Esc("[0K"));
  EXPECT_EQ(fake.sends[2], Esc("[5;10f") + Esc("[0;30;40m") + kReset);
}

}  // namespace
