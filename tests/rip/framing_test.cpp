// Which bytes are RIP commands and when they run: line starts, line ends, continuation,
// escapes, the other starters, RIP off and on, and what is counted as not drawn.
#include <gtest/gtest.h>

#include "tests/rip/rip_test_support.h"

namespace {

// A line at (100,100)-(110,100), far from the text the cases print.
constexpr const char* kLine = "|c0F|L2S2S322S";

// One pixel in the middle of kLine stands for the whole line. kLine sets colour 15 itself, so any
// other slot means that it did not run.
bool LineDrawn(const std::string& stream) {
  return DrawStream(stream).At(105, 100) == 15;
}

struct FramingCase {
  const char* name;
  // A std::string rather than a C string, because one case holds a NUL byte that would end the
  // text early.
  std::string stream;
  bool drawn;
};

// A stream's first byte counts as following a line end, so the cases about the middle of a line
// print text first. Adding 1 to kLine drops its leading bar, and the length 11 keeps all of the
// piece before the NUL. In EscapedBackslashEndsLine the two backslashes are one literal backslash,
// so the next line has no starter and is text.
const FramingCase kFramingCases[] = {
    {"AfterLineEnd", std::string("text\r\n!") + kLine + "\r\n", true},
    {"AfterBareLf", std::string("text\n!") + kLine + "\n", true},
    {"MidLineIsText", std::string("text!") + kLine + "\r\n", false},
    {"AfterCursorMoveIsText", std::string("text\x1b[1;1f!") + kLine + "\r\n", false},
    {"BangWithoutBarIsText", std::string("\r\n!c0F") + (kLine + 1) + "\r\n", false},
    {"CtrlAStartsAnywhere", std::string("text\x01") + kLine + "\r\n", true},
    {"CtrlBStartsAnywhere", std::string("text\x02") + kLine + "\r\n", true},
    {"LastLineRunsAtEnd", std::string("!") + kLine, true},
    {"NulBetweenBytesIgnored", std::string("!|c0F|L2S2S", 11) + std::string(1, '\0') + "322S\r\n",
     true},
    {"BackslashContinues", "!|c0F|L2S2S\\\r\n322S\r\n", true},
    {"EscapedBackslashEndsLine", "!|c0F|@0000x\\\\\r\n|L2S2S322S\r\n", false},
    {"RipOff", std::string("\x1b[1!\r\n!") + kLine + "\r\n", false},
    {"RipBackOn", std::string("\x1b[1!\x1b[2!\r\n!") + kLine + "\r\n", true},
    {"BadDigitSkipsCommand", "!|c0F|L2S2S32$S\r\n", false},
    {"ShortArgumentsSkipCommand", "!|c0F|L2S2S32\r\n", false},
};

class FramingTest : public testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, RunsOnlyWhatIsACommand) {
  EXPECT_EQ(LineDrawn(GetParam().stream), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Rip, FramingTest, testing::ValuesIn(kFramingCases),
                         [](const testing::TestParamInfo<FramingCase>& info) {
                           return info.param.name;
                         });

TEST(FramingTest, CommandWaitsForItsLineEnd) {
  rip::Renderer r;
  r.Feed(std::string("!") + kLine);
  EXPECT_EQ(r.GetFrame().At(105, 100), 0);
  // Finish is not called here, so the CR alone makes the command run, without waiting for an LF.
  r.Feed("\r");
  EXPECT_EQ(r.GetFrame().At(105, 100), 15);
}

TEST(FramingTest, LineEndOfACommandLineMovesNoCursor) {
  // The block lands in the first cell although a CR LF came before it.
  rip::Frame f = DrawStream("!|c01\r\n\xDB");
  // 7 is the default text colour. The second text row begins at y 8, and its 0 shows that the
  // block was not moved down.
  EXPECT_EQ(f.At(0, 0), 7);
  EXPECT_EQ(f.At(0, 8), 0);
}

TEST(FramingTest, EscapedBarStaysInTheText) {
  rip::Renderer r;
  // An unescaped bar would begin a command 1Q with the rest of the text.
  r.Feed("!|@0000a\\|1Qb|X0000\\!\r\n");
  r.Finish();
  EXPECT_TRUE(r.Undrawn().empty());
}

TEST(FramingTest, UndrawnCommandsAreCountedByName) {
  rip::Renderer r;
  r.Feed("!|1C0000101000|1C0000101000|15P00000000|j|#|#|#\r\n");
  // Arguments are no part of the name, and 15P is counted as 1P without its middle digit. The #
  // commands are not counted.
  EXPECT_EQ(r.Undrawn(), (std::map<std::string, int>{{"1C", 2}, {"1P", 1}, {"j", 1}}));
}

// Single bytes put a break at every place where one can fall: inside an ANSI sequence, between a
// backslash and its CR LF, and among a command's digits. The renderer has to carry its state
// across Feed calls for the two frames to match.
TEST(FramingTest, PiecesDrawLikeTheWhole) {
  std::string stream = "\f\x1b[1;37;40m\x1b[2JLoading\r\n!|*|w0000010100|S0104|B0000HR9P\r\n";
  stream += "!|c0F|L0000\\\r\nHR9P|@0A0Aa\\|b\r\n\r\n\xDB\r\n\r\n\x01|X0505\r\n!x\r\n";
  rip::Frame whole = DrawStream(stream);
  rip::Renderer pieces;
  for (char c : stream) pieces.Feed(std::string(1, c));
  pieces.Finish();
  EXPECT_TRUE(pieces.GetFrame().pixels == whole.pixels);
  // Also guards against two frames that are equal because both are blank.
  EXPECT_EQ(whole.At(320, 175), 15);  // the continued line
}

// Passes by reaching its end; no pixel is checked.
TEST(FramingTest, GarbageNeverCrashes) {
  std::string noise;
  // Arithmetic instead of random numbers gives the same bytes on each run, so a crash can be
  // repeated. The largest product is about 158 million, well within int.
  for (int i = 0; i < 20000; i++) noise += char((i * 7919 + i / 13) & 0xFF);
  rip::Renderer r;
  r.Feed(noise);
  // ZZ is 1295, the largest two-digit value: p announces that many points but carries numbers for
  // only 74. The leading CR LF puts the '!' at a line start whatever the noise ended with.
  r.Feed("\r\n!|v0000HR9P|p" + std::string(300, 'Z') + "|F0000|Z" + std::string(18, 'Z') + "\r\n");
  r.Finish();
  SUCCEED();
}

}  // namespace
