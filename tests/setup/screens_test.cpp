// The menu and ballot screens tallyset writes for the pictures listed: byte-exact, as a RIP
// terminal draws them, and as the picture-list editor and the real binary write them.
#include "setup/screens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "rip/renderer.h"
#include "tests/e2e/tallyset_run.h"
#include "tests/setup/setup_fixture.h"

namespace {

const std::string kDoorDir = TALLYMO_SOURCE_DIR "/door";

std::string Shipped(const std::string& name) {
  return ReadFileBytes(kDoorDir + "/" + name).value_or("");
}

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(bytes.substr(at, end - at));
  }
  return lines;
}

// What a RIP terminal shows of a screen, and the keys its buttons and mouse fields send.
struct DrawnScreen {
  rip::Frame frame;
  std::string keys;
  bool allDrawn;
};

DrawnScreen Drawn(const std::string& bytes) {
  rip::Renderer renderer;
  renderer.Feed(bytes);
  renderer.Finish();
  DrawnScreen drawn{renderer.GetFrame(), "", renderer.Undrawn().empty()};
  for (const rip::MouseField& field : renderer.MouseFields()) drawn.keys += field.hostCommand;
  return drawn;
}

bool SameIn(const rip::Frame& a, const rip::Frame& b, const rip::Rect& area) {
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) {
      if (a.Rgb(x, y) != b.Rgb(x, y)) return false;
    }
  }
  return true;
}

TEST(PictureScreensTest, TenPicturesAreTheShippedScreens) {
  EXPECT_EQ(MenuScreen(10), Shipped("vote2.rip"));
  EXPECT_EQ(BallotScreen(10), Shipped("vote5.rip"));
}

// The marker is drawn in the background colour on plain background: no pixel changes.
TEST(PictureScreensTest, MarkerLineChangesNothingDrawn) {
  for (const std::string& screen : {MenuScreen(10), BallotScreen(10)}) {
    std::string marker = std::string(kScreenMarker) + "\r\n";
    size_t at = screen.find(marker);
    ASSERT_NE(at, std::string::npos);
    std::string unmarked = screen.substr(0, at) + screen.substr(at + marker.size());
    DrawnScreen with = Drawn(screen);
    EXPECT_TRUE(SameIn(with.frame, Drawn(unmarked).frame, rip::kScreen));
    EXPECT_TRUE(with.allDrawn);
  }
}

struct PieceCase {
  const char* name;
  int pictures;
  std::vector<std::string> menuPieces;    // the button, label and mouse-field lines
  std::vector<std::string> ballotPieces;  // the button line
};

const std::string kStyle = "!|1B00000209AA0200080F000700000407000000";

const PieceCase kPieceCases[] = {
    {"None", 0, {kStyle, "!|Y00000100|c0B"}, {kStyle}},
    {"Three",
     3,
     {kStyle + "|1U0O6I1M721T00<>A<>A|1U1Y6I2W721U00<>B<>B|1U386I46721V00<>C<>C",
      "!|Y00000100|c0B|@117A1|@2B7A2|@3L7A3",
      "!|1M00001KDB1X1000000A|1M00001YDB2B1000000B|1M00002CDB2P1000000C"},
     {kStyle + "|1U2N463L501D00<>1<>1|1U3X464V501E00<>2<>2|1U574665501F00<>3<>3"}},
};

class PieceTest : public testing::TestWithParam<PieceCase> {};

// The picture lines hold the listed pictures' pieces; every other line is as shipped.
TEST_P(PieceTest, OnlyListedPicturesHaveButtonsAndFields) {
  struct Screen {
    std::string bytes, shipped;
    const std::vector<std::string>& pieces;
    std::vector<size_t> pieceLines;  // where the shipped screen has its picture lines
  };
  const PieceCase& c = GetParam();
  // The menu's picture lines sit around its key line; the ballot has one.
  for (const Screen& s :
       {Screen{MenuScreen(c.pictures), Shipped("vote2.rip"), c.menuPieces, {7, 8, 10}},
        Screen{BallotScreen(c.pictures), Shipped("vote5.rip"), c.ballotPieces, {6}}}) {
    std::vector<std::string> expected = CrLfLines(s.shipped);
    for (size_t i = s.pieceLines.size(); i-- > 0;) {
      size_t line = s.pieceLines[i];
      if (i < s.pieces.size()) {
        expected[line] = s.pieces[i];
      } else {
        expected.erase(expected.begin() + static_cast<long>(line));
      }
    }
    EXPECT_EQ(CrLfLines(s.bytes), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PieceTest, testing::ValuesIn(kPieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureScreensTest, DrawnScreensClickOnlyTheListedPictures) {
  EXPECT_EQ(Drawn(MenuScreen(10)).keys, "VHRQABCDEFGKIJABCDEFGKIJ");
  EXPECT_EQ(Drawn(MenuScreen(3)).keys, "VHRQABCABC");
  EXPECT_EQ(Drawn(MenuScreen(0)).keys, "VHRQ");
  EXPECT_EQ(Drawn(BallotScreen(10)).keys, "1234567890Q");
  EXPECT_EQ(Drawn(BallotScreen(3)).keys, "123Q");
  EXPECT_EQ(Drawn(BallotScreen(0)).keys, "Q");
}

// Picture 4's button (with its bevel and, on the menu, its number) is drawn with ten
// pictures and is plain background with three, as with none.
TEST(PictureScreensTest, ButtonOfAnUnlistedPictureIsNotDrawn) {
  struct Case {
    std::string (*screen)(int);
    rip::Rect button4;
  };
  for (const Case& c :
       {Case{MenuScreen, {158, 230, 200, 276}}, Case{BallotScreen, {229, 146, 271, 184}}}) {
    rip::Frame three = Drawn(c.screen(3)).frame;
    EXPECT_TRUE(SameIn(three, Drawn(c.screen(0)).frame, c.button4));
    EXPECT_FALSE(SameIn(three, Drawn(c.screen(10)).frame, c.button4));
  }
}

TEST(PictureScreensTest, ListedPicturesFollowTheDoorsCount) {
  struct Case {
    double count;
    int listed;
  };
  for (Case c : {Case{0, 0}, {-1, 0}, {0.5, 0}, {2.5, 2}, {3, 3}, {10, 10}, {11, 10}}) {
    EXPECT_EQ(ListedPictures(c.count), c.listed) << c.count;
  }
}

class ScreenSaveTest : public SetupTest {};

TEST_F(ScreenSaveTest, SavingTheListRewritesBothScreens) {
  std::string out = RunMenu("2\n1\n3\n12\n5\n");
  EXPECT_EQ(ReadFile("vote2.rip"), MenuScreen(3));
  EXPECT_EQ(ReadFile("vote5.rip"), BallotScreen(3));
  EXPECT_NE(out.find("12\nMAIN MENU:"), std::string::npos) << out;  // nothing to tell
  RunMenu("2\n1\n2.5\n12\n5\n");
  EXPECT_EQ(ReadFile("vote5.rip"), BallotScreen(2));
  RunMenu("2\n1\n3\n13\n5\n");  // not saved: the screens stay
  EXPECT_EQ(ReadFile("vote5.rip"), BallotScreen(2));
}

TEST_F(ScreenSaveTest, HandDrawnScreenIsLeftAloneAndTheSysopTold) {
  std::string own = "\r\n!|*|w0000270O02|c0F|@0000My own menu\r\n!|#|#|#\r\n";
  WriteFile("VOTE2.RIP", own);  // found as the door finds it
  std::remove("vote2.rip");
  std::string out = RunMenu("2\n1\n3\n12\n\n5\n");
  EXPECT_EQ(ReadFile("VOTE2.RIP"), own);
  EXPECT_EQ(ReadFile("vote5.rip"), BallotScreen(3));
  EXPECT_NE(out.find("12\nvote2.rip was left alone: the menu screen has no tallyset marker "
                     "line, so it\nis taken as drawn by hand and keeps the buttons it has.\n"
                     "Press [ENTER]\nMAIN MENU:"),
            std::string::npos)
      << out;
}

TEST_F(ScreenSaveTest, MissingScreenIsNotMadeAndTheSysopTold) {
  std::remove("vote5.rip");
  std::string out = RunMenu("2\n1\n3\n12\n\n5\n");
  EXPECT_FALSE(std::filesystem::exists("vote5.rip"));
  EXPECT_EQ(ReadFile("vote2.rip"), MenuScreen(3));
  EXPECT_NE(out.find("12\nvote5.rip is not here, so no ballot screen was written. Copy it from\n"
                     "the door directory template"),
            std::string::npos)
      << out;
}

TEST_F(ScreenSaveTest, RealBinarySavingTheListWritesTheScreens) {
  TallysetRun run = RunTallyset(dir, {}, "2\n1\n3\n12\n5\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile("vote2.rip"), MenuScreen(3));
  EXPECT_EQ(ReadFile("vote5.rip"), BallotScreen(3));
}

}  // namespace
