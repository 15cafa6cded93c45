// tallyset --preview: the screens as a RIP caller sees them, drawn by the real tallyset
// and compared with what the real door sends its caller.
#include <cstdlib>

#include "rip/image.h"
#include "rip/renderer.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tallyset_run.h"

namespace {

// TALLYMO_GRAPHICS for the programs this test starts.
class GraphicsSetting {
 public:
  explicit GraphicsSetting(const char* value) { setenv("TALLYMO_GRAPHICS", value, 1); }
  ~GraphicsSetting() { unsetenv("TALLYMO_GRAPHICS"); }
};

class PreviewTest : public E2eTest {
 protected:
  TallysetRun Preview(const std::string& what) {
    return RunTallyset(dir.Path(), {"--preview", what}, "");
  }
};

TEST_F(PreviewTest, MenuIsTheDoorsOwnMenuWithTodaysCounts) {
  dir.Write("votes.dat", CrLfText({"3", "1", "12", "0", "0", "0", "0", "0", "0", "0"}));
  auto door = Start();
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send("C"));
  ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "");
  ASSERT_TRUE(door->Send(" "));
  ASSERT_EQ(ExpectMenu(*door, files, {3, 1, 12}), "");
  // The caller's menu from its RIP reset on, drawn as tallyset draws into a pipe.
  std::string stream = door->Received();
  rip::Renderer caller;
  caller.Feed(stream.substr(stream.rfind(files.Wire("vote2.rip"))));

  TallysetRun menu = Preview("menu");
  EXPECT_EQ(menu.exitCode, 0) << menu.err;
  EXPECT_EQ(menu.out, rip::EncodeHalfBlocks(caller.GetFrame(), 80));
}

TEST_F(PreviewTest, PictureInEachFormAndWordsOutsideTheList) {
  {
    GraphicsSetting off("off");
    TallysetRun text = Preview("2");
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The picture, then the bar under it with its one button back to the menu.
    EXPECT_EQ(text.out, "RIP screen, 640x350, 1 mouse fields: R\nnot drawn: none\n");
  }
  {
    GraphicsSetting sixel("sixel");
    TallysetRun picture = Preview("1");
    EXPECT_EQ(picture.exitCode, 0) << picture.err;
    EXPECT_EQ(picture.out.rfind("\x1bP", 0), 0u);
  }
  for (const char* word : {"0", "4", "11", "x", "menus", ""}) {
    TallysetRun bad = Preview(word);
    EXPECT_EQ(bad.exitCode, 1) << word;
    EXPECT_EQ(bad.out, "") << word;
    EXPECT_EQ(bad.err, "tallyset: --preview takes \"menu\" or a picture number from 1 to 3.\n")
        << word;
  }
  dir.Remove("vote2.rip");
  EXPECT_EQ(Preview("menu").err, "tallyset: vote2.rip cannot be read.\n");
}

}  // namespace
