// The frame's encodings: PNG both ways, sixel framing and the half-block bytes.
#include <gtest/gtest.h>

#include "rip/image.h"
#include "rip/shared_library.h"
#include "tests/rip/rip_test_support.h"

namespace {

TEST(ImageTest, PngKeepsEveryPixelAndThePalette) {
  rip::Renderer r;
  r.Feed("!|S0104|B00000A0A|c0E|L0000HR9P|a0409\r\n");
  const rip::Frame& f = r.GetFrame();
  std::optional<rip::RgbImage> image = rip::DecodePng(rip::EncodePng(f));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, rip::kWidth);
  ASSERT_EQ(image->height, rip::kHeight);
  EXPECT_EQ(image->pixels[5], 0x0000FFu);  // slot 4 now shows master 9
  int wrong = 0;
  for (int y = 0; y < rip::kHeight; y++) {
    for (int x = 0; x < rip::kWidth; x++)
      wrong += image->pixels[size_t(y) * rip::kWidth + x] != f.Rgb(x, y);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ImageTest, PngDecodeRefusesOtherBytes) {
  EXPECT_FALSE(rip::DecodePng(""));
  EXPECT_FALSE(rip::DecodePng("\x89PNG\r\n\x1a\nnot really"));
}

TEST(ImageTest, SixelIsOneDeviceControlStringOfTheWholeFrame) {
  std::string sixel = rip::EncodeSixel(DrawStream("!|S0104|B00000A0A\r\n"));
  ASSERT_GT(sixel.size(), 20u);
  EXPECT_EQ(sixel.substr(0, 3), "\x1bPq");
  EXPECT_NE(sixel.find("640;350"), std::string::npos);
  EXPECT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
}

TEST(ImageTest, HalfBlocksAreExact) {
  // Two columns of a black screen with a red left half: one row of two characters.
  rip::Frame f = DrawStream("!|S0104|B00008V9P\r\n");
  EXPECT_EQ(rip::EncodeHalfBlocks(f, 2),
            "\x1b[38;2;170;0;0m\x1b[48;2;170;0;0m\xE2\x96\x80"
            "\x1b[38;2;0;0;0m\x1b[48;2;0;0;0m\xE2\x96\x80\x1b[0m\r\n");
}

TEST(ImageTest, HalfBlocksKeepTheMonitorShape) {
  std::string out = rip::EncodeHalfBlocks(DrawStream(""), 80);
  size_t rows = 0, blocks = 0;
  for (size_t at = 0; (at = out.find("\r\n", at)) != std::string::npos; at += 2) rows++;
  for (size_t at = 0; (at = out.find("\xE2\x96\x80", at)) != std::string::npos; at += 3) blocks++;
  EXPECT_EQ(rows, 30u);  // 80 columns by 60 pixel rows is 4:3
  EXPECT_EQ(blocks, 80u * 30u);
}

TEST(ImageTest, NearestDefaultSlot) {
  EXPECT_EQ(rip::NearestDefaultSlot(0xAA5500), 6);
  EXPECT_EQ(rip::NearestDefaultSlot(0xFEFEFE), 15);
  EXPECT_EQ(rip::NearestDefaultSlot(0x101010), 0);
}

}  // namespace

namespace {

// libpng and libsixel are opened at the first picture; a library that is missing gives no
// call and says which it is, so the door goes on without the picture.
TEST(ImageLibraryTest, MissingLibraryOrCallIsNamedAndGivesNothing) {
  rip::SharedLibrary missing("libtallymo-no-such-library.so.9");
  EXPECT_EQ(missing.Symbol("png_create_write_struct"), nullptr);
  EXPECT_EQ(missing.Problem().rfind("libtallymo-no-such-library.so.9 cannot be loaded (", 0), 0u)
      << missing.Problem();
  rip::SharedLibrary libc("libc.so.6");
  EXPECT_NE(libc.Symbol("write"), nullptr);
  EXPECT_EQ(libc.Problem(), "");
  EXPECT_EQ(libc.Symbol("tallymo_no_such_call"), nullptr);
  EXPECT_EQ(libc.Problem(), "libc.so.6 has no tallymo_no_such_call");

  EXPECT_FALSE(rip::EncodePng(DrawStream("!|S0104\r\n")).empty());
  EXPECT_FALSE(rip::EncodeSixel(DrawStream("!|S0104\r\n")).empty());
  EXPECT_EQ(rip::ImageLibraryProblem(), "");
}

}  // namespace
