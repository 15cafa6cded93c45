// Each drawing command on a small part of the screen: the pixels it must set and the
// ones just past its edge that it must leave.
#include <gtest/gtest.h>

#include <vector>

#include "tests/rip/rip_test_support.h"

namespace {

// Feeds short RIP command lines to a fresh renderer and compares chosen pixels of the resulting
// frame with the palette slots expected there. A table drives the parameterised cases: its rows
// run behind a fixed prefix that sets line style, colour and fill, so a row states only what it
// changes. Separate tests cover what a pixel table cannot express: the stroked fonts, palette
// changes, and buttons with the mouse fields they register. Numbers in the commands are base 36,
// mostly two digits each, so 0A is 10, HR is 639 and 9P is 349.
struct CommandCase {
  // Becomes part of the gtest case name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  const char* rip;  // one command line, without '!' and its line end
  // Slots, not RGB values. Slot 0 is both the untouched screen and the colour a fill pattern gives
  // its off pixels, so an expected 0 alone does not tell the two apart.
  std::vector<PixelIs> pixels;
};

// Read a row by taking its digits in pairs: L00050A05 runs from (0,5) to (10,5), and at thickness
// 3 it covers rows 4 to 6, so (5,7) stays 0. Arc angles are degrees counted anticlockwise from the
// right: 2I is 90, so ArcQuarter reaches (30,20) and (20,12) but neither (10,20) nor (20,28).
const CommandCase kCases[] = {
    {"Line", "|c0E|L00000A00", {{0, 0, 14}, {10, 0, 14}, {11, 0, 0}}},
    {"DottedLine",
     "|=01000001|L00001000",
     {{0, 0, 15}, {1, 0, 15}, {2, 0, 0}, {3, 0, 0}, {4, 0, 15}}},
    // 1BLC is 0xF0F0: four pixels on, four off.
    {"UserLinePattern", "|=041BLC01|L00000F00", {{3, 0, 15}, {4, 0, 0}, {7, 0, 0}, {8, 0, 15}}},
    {"ThickLine", "|=00000003|L00050A05", {{5, 4, 15}, {5, 5, 15}, {5, 6, 15}, {5, 7, 0}}},
    {"ThickVerticalLine", "|=00000003|L05000505", {{4, 2, 15}, {6, 2, 15}, {7, 2, 0}}},
    {"Rectangle",
     "|c01|R00000505",
     {{0, 0, 1}, {5, 0, 1}, {0, 5, 1}, {5, 5, 1}, {2, 2, 0}, {6, 6, 0}}},
    {"BarHasNoBorder", "|c0F|S0104|B01010303", {{1, 1, 4}, {3, 3, 4}, {0, 0, 0}, {4, 4, 0}}},
    // Line fill: two rows on, two rows off, and off pixels are colour 0.
    {"BarWithPattern", "|S0202|B00000707", {{0, 0, 2}, {7, 1, 2}, {0, 2, 0}, {0, 4, 2}}},
    {"UserFillPattern",
     "|s3K000000000000000C|B00000707",
     {{0, 0, 12}, {1, 0, 0}, {0, 1, 0}, {7, 7, 0}}},
    {"PatternAlignsToScreen", "|s3K000000000000000C|B03030A0A", {{8, 8, 12}, {3, 3, 0}}},
    // r 10 is 8 rows tall on this screen's tall pixels.
    {"CircleAspect",
     "|C0K0K0A",
     {{30, 20, 15}, {10, 20, 15}, {20, 12, 15}, {20, 28, 15}, {20, 11, 0}, {20, 20, 0}}},
    {"ArcQuarter", "|A0K0K002I0A", {{30, 20, 15}, {20, 12, 15}, {10, 20, 0}, {20, 28, 0}}},
    {"ArcWrapsPastZero", "|A0K0K7I000A", {{30, 20, 15}, {20, 28, 15}, {20, 12, 0}}},
    {"OvalArc", "|V0K0K002I0A05", {{30, 20, 15}, {20, 15, 15}, {10, 20, 0}, {20, 25, 0}}},
    {"OvalArcO", "|O0K0K002I0A05", {{30, 20, 15}, {20, 15, 15}, {10, 20, 0}}},
    {"FilledOval",
     "|S0102|c0E|o0K0K0A05",
     {{20, 20, 2}, {30, 20, 14}, {20, 15, 14}, {31, 20, 0}, {20, 14, 0}}},
    {"PieSlice", "|S0104|c0F|I0K0K002I0A", {{24, 17, 4}, {16, 23, 0}, {25, 20, 15}, {20, 16, 15}}},
    {"OvalPieSlice", "|S0104|c0F|i0K0K002I0A0A", {{24, 16, 4}, {16, 24, 0}, {20, 10, 15}}},
    {"FilledPolygon",
     "|S0103|c0F|p0300000K00000K",
     {{10, 0, 15}, {3, 3, 3}, {15, 15, 0}, {0, 10, 15}}},
    {"PolygonCloses", "|P03000005000505", {{3, 0, 15}, {5, 3, 15}, {2, 2, 15}}},
    {"PolylineStaysOpen", "|l03000005000505", {{3, 0, 15}, {5, 3, 15}, {2, 2, 0}}},
    {"Bezier",
     "|Z00000300060009000009",
     {{0, 0, 15}, {5, 0, 15}, {9, 0, 15}, {10, 0, 0}, {0, 1, 0}}},
    {"FloodFill",
     "|c0F|R00000A0A|S0105|F05050F",
     {{5, 5, 5}, {1, 1, 5}, {9, 9, 5}, {0, 0, 15}, {11, 11, 0}}},
    {"FloodFillOnBorderDoesNothing", "|c0F|R00000A0A|S0105|F00000F", {{5, 5, 0}, {0, 0, 15}}},
    {"XorMode", "|S0103|B00000303|W01|c01|L00000300", {{0, 0, 2}, {0, 1, 3}}},
    {"Pixel", "|c0D|X0505", {{5, 5, 13}, {6, 5, 0}}},
    {"ViewportOffsetsAndClips",
     "|v0A0A1414|L0000HR00",
     {{10, 10, 15}, {40, 10, 15}, {41, 10, 0}, {9, 10, 0}}},
    {"EraseViewport",
     "|S0101|B0000HR9P|v0A0A1414|E",
     {{10, 10, 0}, {40, 40, 0}, {9, 9, 1}, {41, 41, 1}}},
    {"NoViewportDrawsNothing", "|v00000000|L00000A00", {{0, 0, 0}, {5, 0, 0}}},
    {"ResetClears", "|S0101|B0000HR9P|*", {{0, 0, 0}, {639, 349, 0}}},
    // 0xDB is the full block: size 2 draws it 16 pixels square.
    {"BitmapTextSize",
     "|Y00000200|@0505\xDB",
     {{5, 5, 15}, {20, 20, 15}, {21, 20, 0}, {20, 21, 0}}},
    {"TextAtPosition", "|m0A0A|T\xDB|T\xDB", {{10, 10, 15}, {25, 17, 15}, {26, 17, 0}}},
    {"VerticalText",
     "|Y00010100|@0A0K\xDB",
     {{10, 19, 15}, {17, 12, 15}, {10, 20, 0}, {18, 12, 0}}},
};

// Needs no members: DrawStream makes a new renderer for each case, so no colour, style or viewport
// carries over from one row to the next.
class CommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, DrawsItsPixels) {
  const CommandCase& c = GetParam();
  // The prefix supplies the '!' that opens a command line, which is why the rows begin with a bar.
  // It sets solid lines one pixel thick and colour 15, so a row that names no colour expects 15;
  // the row's own commands come later and may override all of this.
  rip::Frame frame = DrawStream(std::string("!|=00000001|c0F|S0101") + c.rip + "\r\n");
  for (const PixelIs& p : c.pixels) {
    // The position goes into the message because all pixels of a case share this one assertion.
    EXPECT_EQ(frame.At(p.x, p.y), p.slot) << "at " << p.x << "," << p.y;
  }
}

// ValuesIn copies the array during static initialisation, so kCases has to be defined above this
// point for its vectors to exist by then.
INSTANTIATE_TEST_SUITE_P(Rip, CommandTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                           // Replaces the running index in the case name, so one row can be picked
                           // with a filter such as Rip/CommandTest.DrawsItsPixels/Bezier.
                           return info.param.name;
                         });

// Pins no glyph shapes: each of the ten fonts only has to draw something and keep to its place. As
// a plain TEST this runs under CommandTest, without the Rip/ prefix of the table cases, so a
// filter has to name both.
TEST(CommandTest, StrokedFontsDrawInsideTheirCell) {
  for (int font = 1; font <= 10; font++) {
    // Font 10 becomes the base 36 digit A. The digits after the font are direction 00, size 04 and
    // a closing 00.
    std::string style = "|Y0" + std::string(1, "0123456789A"[font]) + "000400";
    rip::Frame frame = DrawStream("!|c0F" + style + "|@0A0AHI\r\n");
    // Inside means x from 10 on and y from 10 to 59. The right side has no limit of its own, so a
    // wide font passes while it keeps between the top and bottom rows.
    int inside = 0, outside = 0;
    for (int y = 0; y < 80; y++) {
      for (int x = 0; x < 120; x++) {
        bool lit = frame.At(x, y) == 15;
        (x >= 10 && y >= 10 && y < 60 ? inside : outside) += lit;
      }
    }
    // A low floor that tells two drawn letters from a blank font.
    EXPECT_GT(inside, 20) << "font " << font;
    EXPECT_EQ(outside, 0) << "font " << font;
  }
}

// Pixels hold slot numbers and the colour is looked up on reading, so all three feeds must go to
// the same renderer.
TEST(CommandTest, PaletteChangesRecolourWithoutRedrawing) {
  rip::Renderer r;
  // The a command points slot 1 at master colour 4 after the pixel is drawn: the slot read back is
  // still 1, but its colour is now red.
  r.Feed("!|c01|X0000|a0104\r\n");
  EXPECT_EQ(r.GetFrame().At(0, 0), 1);
  EXPECT_EQ(r.GetFrame().Rgb(0, 0), 0xAA0000u);
  // Q sets sixteen slots, two digits each: 0K is 20, and 1K to 1R are 56 to 63. The a command
  // after it points slot 15 at 0, which is why 63 is not in the expected palette.
  r.Feed("!|Q0001020304050K071K1L1M1N1O1P1Q1R|a0F00\r\n");
  EXPECT_EQ(r.GetFrame().palette,
            (rip::Palette{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 0}));
  r.Feed("!|*\r\n");
  EXPECT_EQ(r.GetFrame().palette, rip::DefaultPalette());
}

// The menu's button style: bevel 2, bright 0F, dark 00, surface 07, corner 07, label 00.
constexpr const char* kButtonStyle = "|1B00000209AA0200080F000700000407000000";

// The button's corners are (20,20) and (60,40), and its bevel of 2 reaches outside them to x 18
// and 61. 2E is 86, the code of V, the letter to be underlined; the text fields after it are an
// empty one, the label and the host command.
TEST(ButtonTest, DrawsFaceBevelCornersAndLabel) {
  rip::Renderer r;
  // The whole screen is painted slot 8 first, so that what the button leaves alone differs from
  // its black shadow. The style has to come before 1U, which draws with it.
  r.Feed(std::string("!|S0108|B0000HR9P|Y00000100") + kButtonStyle +
         "|1U0K0K1O142E00<>Vote<>V\r\n");
  const rip::Frame& f = r.GetFrame();
  const PixelIs pixels[] = {
      {30, 25, 7},                              // face
      {18, 30, 15},                             // light bevel left, both rings
      {19, 30, 15}, {40, 18, 15}, {60, 30, 0},  // shadow right: the face ends one short of x1
      {61, 30, 0},  {40, 40, 0},  {40, 41, 8},  // the outer shadow row below is left as it was
      {18, 18, 7},  {61, 41, 7},                // corners
      {62, 30, 8},
  };
  for (const PixelIs& p : pixels) EXPECT_EQ(f.At(p.x, p.y), p.slot) << "at " << p.x << "," << p.y;
  // Counts only over the face, x 20 to 59 and y 20 to 39, because the shadow around it is slot 0
  // just like the label.
  int label = 0, underline = 0;
  for (int y = 20; y < 40; y++) {
    for (int x = 20; x < 60; x++) label += f.At(x, y) == 0, underline += f.At(x, y) == 4;
  }
  EXPECT_GT(label, 20);
  EXPECT_EQ(underline, 8);  // under the V, one glyph wide
  // Has to stop the test when the list is empty, since the next line indexes it.
  ASSERT_EQ(r.MouseFields().size(), 1u);
  EXPECT_EQ(r.MouseFields()[0].hostCommand, "V");
}

TEST(ButtonTest, MouseFieldsAreKeptUntilKilled) {
  rip::Renderer r;
  r.Feed("!|1M00001KDB1X1000000A|1M00001YDB2B1000000B\r\n");
  ASSERT_EQ(r.MouseFields().size(), 2u);
  EXPECT_EQ(r.MouseFields()[1].hostCommand, "B");
  // (100,60) lies in the first field, whose corners are (0,56) and (479,69).
  EXPECT_EQ(r.GetFrame().At(100, 60), 0);  // invisible
  r.Feed("!|1K\r\n");
  EXPECT_TRUE(r.MouseFields().empty());
  // The field is made again because 1K has emptied the list, and the reset needs something to
  // remove.
  r.Feed("!|1M00001KDB1X1000000A|*\r\n");
  EXPECT_TRUE(r.MouseFields().empty());
}

}  // namespace
