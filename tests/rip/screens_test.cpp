// Whole screens: the shipped screens and pictures against golden PNGs drawn by this
// renderer, and a session's streams against what a real RIP terminal drew from them.
//
// After a deliberate change to the drawing, write the goldens anew and look at them:
//   TALLYMO_UPDATE_GOLDEN=1 build/tests/rip_tests --gtest_filter='Rip/GoldenTest.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "platform/files.h"
#include "rip/image.h"
#include "tests/rip/rip_test_support.h"

namespace {

// Draws whole RIP files and compares them pixel by pixel with PNG pictures, after taking both to
// the nearest of 16 colours. The golden suite wants every pixel equal and can rewrite its own
// pictures; the reference suite accepts 95 percent and is skipped when its files are absent. Both
// draw through DrawBytes and take their score from Agreement.
const std::string kSource = TALLYMO_SOURCE_DIR;

std::optional<std::string> ReadTreeFile(const std::string& relative) {
  return ReadFileBytes(kSource + "/" + relative);
}

rip::Frame DrawBytes(const std::string& bytes) {
  return DrawStream(bytes);
}

// The share of pixels whose colours, each taken to the nearest of the 16 EGA colours, agree.
double Agreement(const rip::Frame& frame, const rip::RgbImage& image) {
  // A picture of another size scores 0, and leaving here also keeps the index below within its
  // pixels.
  if (image.width != rip::kWidth || image.height != rip::kHeight) return 0;
  int same = 0;
  for (int y = 0; y < rip::kHeight; y++) {
    for (int x = 0; x < rip::kWidth; x++) {
      // Comparing slots lets slightly different shades agree: FEFEFE and FFFFFF both go to slot
      // 15.
      same += rip::NearestDefaultSlot(frame.Rgb(x, y)) ==
              rip::NearestDefaultSlot(image.pixels[size_t(y) * rip::kWidth + x]);
    }
  }
  // Without the cast, integer division would give 0 for anything short of a full match.
  return double(same) / (rip::kWidth * rip::kHeight);
}

class GoldenTest : public testing::TestWithParam<const char*> {};

TEST_P(GoldenTest, MatchesItsGolden) {
  std::string name = GetParam();
  std::optional<std::string> rip = ReadTreeFile("door/" + name + ".rip");
  ASSERT_TRUE(rip) << name;
  rip::Frame frame = DrawBytes(*rip);
  std::string goldenPath = kSource + "/tests/rip/golden/" + name + ".png";
  // Any value switches this on, even an empty one, as getenv gives null only for an unset name.
  // The test then writes the picture and passes without comparing.
  if (std::getenv("TALLYMO_UPDATE_GOLDEN")) {
    ASSERT_EQ(ReplaceFile(goldenPath, rip::EncodePng(frame)), 0);
    return;
  }
  std::optional<std::string> golden = ReadFileBytes(goldenPath);
  ASSERT_TRUE(golden) << goldenPath;
  std::optional<rip::RgbImage> image = rip::DecodePng(*golden);
  ASSERT_TRUE(image);
  // Comparing with exactly 1.0 works because a full count divides to 1 without rounding; a single
  // differing pixel gives 223999/224000 and fails.
  EXPECT_EQ(Agreement(frame, *image), 1.0) << name;
}

INSTANTIATE_TEST_SUITE_P(Rip, GoldenTest,
                         testing::Values("vote1", "vote2", "vote4", "vote5", "vote6", "vote7",
                                         "vote9", "flower", "landscap", "ship"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

class ReferenceTest : public testing::TestWithParam<const char*> {};

TEST_P(ReferenceTest, AgreesWithARealTerminal) {
  std::string base = kSource + "/../shared/rip-reference/" + GetParam();
  std::optional<std::string> stream = ReadFileBytes(base + ".cum");
  std::optional<std::string> png = ReadFileBytes(base + ".png");
  // One missing file of the pair is enough to skip, so a tree without the references still passes.
  if (!stream || !png) GTEST_SKIP() << "no reference screens beside the tree";
  std::optional<rip::RgbImage> image = rip::DecodePng(*png);
  ASSERT_TRUE(image);
  double agreement = Agreement(DrawBytes(*stream), *image);
  std::cout << GetParam() << ": " << agreement * 100 << "% of pixels agree\n";
  // Of the 224000 pixels, at most 11200 may differ.
  EXPECT_GE(agreement, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Rip, ReferenceTest,
                         testing::Values("01-title", "02-menu", "03-pic1", "05-pic2", "07-pic3",
                                         "13-ballot", "14-voted", "16-already", "18-help"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // A gtest name cannot hold the '-' of 01-title, so the first two digits
                           // alone make Screen01 and must stay unique in the list.
                           return "Screen" + name.substr(0, 2);
                         });

}  // namespace
