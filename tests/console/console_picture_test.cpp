/*
 * Tests the choice of a graphics form and the picture then drawn for RIP screens. Keyboard bytes
 * are searched for the terminal's device attributes answer, and a setting, that answer and the
 * locale together decide between sixel, half blocks and nothing. ConsolePicture is fed the output
 * stream and asked to draw; it remembers what it last drew, so the order of Feed, Draw and Forget
 * in a test decides whether text or an empty string comes back.
 */
#include "console/picture_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console_picture.h"

namespace {

struct ChoiceCase {
  const char* name;
  std::optional<std::string> setting;
  const char* keyboardBytes;  // what the terminal sent after the query
  bool utf8;
  TerminalGraphics expected;
};

// The first number of an answer is the terminal's class and is not searched for attribute 4:
// ESC[?4c does not mean sixel, ESC[?62;4c does. Numbers are compared whole, so 42 and 44 do not
// match, and an answer without its final c counts as none.
const ChoiceCase kChoiceCases[] = {
    {"SixelAnswer", std::nullopt, "\x1b[?62;4;6;22c", false, TerminalGraphics::kSixel},
    {"SixelLastAttribute", std::nullopt, "\x1b[?63;1;2;4c", true, TerminalGraphics::kSixel},
    {"NoSixelUtf8", std::nullopt, "\x1b[?62;1;6;22c", true, TerminalGraphics::kHalfBlocks},
    {"NoSixelPlain", std::nullopt, "\x1b[?62;1;6;22c", false, TerminalGraphics::kOff},
    {"ClassFourIsNoAttribute", std::nullopt, "\x1b[?4c", true, TerminalGraphics::kHalfBlocks},
    {"FortyTwoIsNotFour", std::nullopt, "\x1b[?62;42;44c", false, TerminalGraphics::kOff},
    {"AnswerAmidKeys", std::nullopt, "ab\x1b[?64;4c\r", false, TerminalGraphics::kSixel},
    {"NoAnswerUtf8", std::nullopt, "", true, TerminalGraphics::kHalfBlocks},
    {"NoAnswerPlain", std::nullopt, "", false, TerminalGraphics::kOff},
    {"CutAnswer", std::nullopt, "\x1b[?62;4", false, TerminalGraphics::kOff},
    {"SettingOffOverSixel", "off", "\x1b[?62;4c", true, TerminalGraphics::kOff},
    {"SettingSixelOnPlain", "sixel", "", false, TerminalGraphics::kSixel},
    {"SettingHalfBlocksOverSixel", "halfblocks", "\x1b[?62;4c", false,
     TerminalGraphics::kHalfBlocks},
    {"UnknownSettingAsUnset", "colour", "\x1b[?62;4c", false, TerminalGraphics::kSixel},
};

class GraphicsChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(GraphicsChoiceTest, SettingThenAnswerThenLocale) {
  const ChoiceCase& c = GetParam();
  std::optional<DeviceAttributes> answer = FindDeviceAttributes(c.keyboardBytes);
  // No answer is treated like an answer without sixel, which leaves the locale to decide.
  EXPECT_EQ(ChooseGraphics(c.setting, answer && answer->sixel, c.utf8), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Platform, GraphicsChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                           // The name becomes part of the test's name, so a new case needs a
                           // unique one of letters and digits.
                           return info.param.name;
                         });

TEST(DeviceAttributesTest, AnswerIsFoundWhereItStandsForTheKeysToLoseIt) {
  std::optional<DeviceAttributes> answer = FindDeviceAttributes("x\x1b[A\x1b[?62;4c y");
  ASSERT_TRUE(answer);
  // One byte for x and three for the arrow key come first, so the answer starts at offset 4; its
  // eight bytes run from ESC to c.
  EXPECT_EQ(answer->at, 4u);
  EXPECT_EQ(answer->length, 8u);
  EXPECT_FALSE(FindDeviceAttributes("\x1b[?25h"));  // a mode, not an answer
}

// The first argument that is set settles it even when it says no: "C" beats the two UTF-8 names
// after it. Both spellings, UTF-8 and utf8, are accepted.
TEST(LocaleTest, FirstSetVariableDecides) {
  EXPECT_TRUE(LocaleIsUtf8(std::nullopt, std::nullopt, "en_GB.UTF-8"));
  EXPECT_TRUE(LocaleIsUtf8(std::nullopt, "C.utf8", std::nullopt));
  EXPECT_FALSE(LocaleIsUtf8("C", "C.UTF-8", "en_US.UTF-8")) << "LC_ALL wins";
  EXPECT_FALSE(LocaleIsUtf8(std::nullopt, std::nullopt, "en_US.ISO-8859-1"));
  EXPECT_FALSE(LocaleIsUtf8(std::nullopt, std::nullopt, std::nullopt));
}

constexpr char kHalfBlock[] = "\xE2\x96\x80";
constexpr char kRipLine[] = "!|*|c0F|B0000HR9B\r\n";

size_t Count(const std::string& text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(ConsolePictureTest, DrawnOnlyForRipAndOnlyWhenTheScreenChanged) {
  ConsolePicture picture;
  picture.SetGraphics(TerminalGraphics::kHalfBlocks);
  picture.Feed("Plain text, no RIP here\r\n");
  EXPECT_FALSE(picture.Showing());
  EXPECT_EQ(picture.Draw(80, 0), "");

  picture.Feed("\r\n!");  // a command line cut after its '!'
  // Feed has to carry the held '!' over from the call before, or this remainder would pass for
  // plain text.
  picture.Feed(std::string(kRipLine).substr(1));
  ASSERT_TRUE(picture.Showing());
  std::string drawn = picture.Draw(80, 0);
  // 61 columns of 22 rows fill the 23 rows above the status rows, centred in 80.
  EXPECT_EQ(Count(drawn, kHalfBlock), 61u * 22u);
  // Centring leaves (80 - 61) / 2 = 9 blank columns, so each row starts at column 10. Four bytes
  // precede the first move.
  EXPECT_EQ(drawn.find("\x1b[1;10H"), 4u);
  EXPECT_NE(drawn.find("\x1b[22;10H"), std::string::npos);
  EXPECT_EQ(drawn.find("\x1b[23;"), std::string::npos) << "nothing on the row above the status";
  EXPECT_EQ(picture.Draw(80, 0), "") << "same screen, no second drawing";

  picture.Feed("!|S010E|B00001010\r\n");
  EXPECT_NE(picture.Draw(80, 0), "");
  picture.Forget();
  EXPECT_NE(picture.Draw(80, 0), "") << "a terminal that lost it gets it again";
  // The two calls that returned an empty string are not counted.
  EXPECT_EQ(picture.DrawCount(), 3);
}

TEST(ConsolePictureTest, SixelFitsTheRowsAboveTheStatusRows) {
  ConsolePicture picture;
  picture.SetGraphics(TerminalGraphics::kSixel);
  picture.Feed(kRipLine);
  // 23 rows of 12 pixels hold 276 of the frame's 350 rows: scaled to 504x276.
  std::string drawn = picture.Draw(80, 12);
  EXPECT_NE(drawn.find("\x1b[1;1H\x1bP"), std::string::npos);
  // 640 * 276 / 350 is about 504.7; the width is cut down, not rounded.
  EXPECT_NE(drawn.find("\"1;1;504;276"), std::string::npos);
  picture.Forget();
  // A row height of 0 is taken as 16 pixels: 23 rows give 368, enough for all 350, so nothing is
  // scaled.
  EXPECT_NE(picture.Draw(80, 0).find("\"1;1;640;350"), std::string::npos) << "16-pixel rows";

  picture.SetGraphics(TerminalGraphics::kOff);
  EXPECT_FALSE(picture.Showing());
  EXPECT_EQ(picture.Draw(80, 12), "");
}

}  // namespace
