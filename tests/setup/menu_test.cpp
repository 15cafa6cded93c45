// tallyset's items on the files of a door directory: what each writes, what it leaves
// alone, and how a missing file ends the utility.
#include <gtest/gtest.h>

#include "setup/setup_files.h"
#include "tests/setup/setup_fixture.h"

namespace {

// Plays scripted menu sessions on a door directory, then checks the printed text and the exact
// bytes left in the files. A script lists the answers in order: the main menu's choice, what that
// item asks, and a final 5 to leave. The fixture turns a SetupProblem into its text, so an ended
// session can be checked like any other string, and it splits a file into lines to check them by
// position. Parameterized classes reuse it for missing files and for the display toggle.
class MenuTest : public SetupTest {
 protected:
  // The SetupProblem that ended the utility, "" when it ended normally.
  std::string ProblemOf(const std::string& answers) {
    try {
      RunMenu(answers);
    } catch (const SetupProblem& problem) {
      return problem.what;
    }
    return "";
  }
  std::vector<std::string> FileLines(const std::string& name) {
    std::vector<std::string> lines;
    std::string text = ReadFile(name);
    // Each step jumps past both bytes of the line end, so an empty line is kept as "". Text after
    // the last CR LF is dropped.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }
};

struct MissingCase {
  const char* name;
  const char* item;
  const char* file;
  const char* remedy;
};

constexpr MissingCase kMissing[] = {
    {"PictureList", "2\n", "sysop.cfg", "21 lines"},
    {"DoorConfig", "3\n", "tallymo.cfg", "4 lines"},
    {"LocalDisplay", "4\n", "ldisplay.dat", "printf -- '-1\\r\\n' > ldisplay.dat"},
};

class MissingFileTest : public MenuTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFileTest, EndsTheUtilityNamingTheFileAndHowToMakeIt) {
  std::remove(GetParam().file);
  // The 5 lets the session end normally if no problem is raised; the text is then empty and the
  // checks below fail.
  std::string problem = ProblemOf(std::string(GetParam().item) + "5\n");
  // Searching backwards from position 0 matches only at the start, so the message must begin with
  // the file name.
  EXPECT_EQ(problem.rfind(GetParam().file, 0), 0u) << problem;
  EXPECT_NE(problem.find(" was not found in " + dir + "."), std::string::npos) << problem;
  EXPECT_NE(problem.find(GetParam().remedy), std::string::npos) << problem;
  EXPECT_FALSE(std::filesystem::exists(GetParam().file)) << "the utility made the file";
}

INSTANTIATE_TEST_SUITE_P(Items, MissingFileTest, ::testing::ValuesIn(kMissing),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, ShortOrOddPictureListIsNamedWithWhatIsWrong) {
  WriteFile("sysop.cfg", Lines({"3", "Lake", "Ship", "Sun", "landscap.rip"}));
  EXPECT_NE(ProblemOf("2\n").find("sysop.cfg (the picture list) has 5 of the 21 lines it needs"),
            std::string::npos);
  std::remove("sysop.cfg");
  std::filesystem::create_directory("sysop.cfg");  // a folder under the name is no file
  EXPECT_NE(ProblemOf("2\n").find("sysop.cfg (the picture list) is not a regular file"),
            std::string::npos);
}

struct DisplayCase {
  const char* name;
  const char* before;
  const char* after;
  const char* shown;
};

// Only -1 counts as on, so every other content toggles to -1. The file is written with CR LF even
// if it had a bare line feed before.
constexpr DisplayCase kDisplays[] = {
    {"OnToOff", "-1\r\n", "0\r\n", "OFF"},
    {"OffToOn", "0\r\n", "-1\r\n", "ON"},
    {"OtherValueReadsAsOff", "5\r\n", "-1\r\n", "ON"},
    {"NoNumberReadsAsOff", "yes\r\n", "-1\r\n", "ON"},
    {"BeyondTheFieldReadsAsOff", "99999\r\n", "-1\r\n", "ON"},
    {"BareLineEnd", "-1\n", "0\r\n", "OFF"},
};

class ToggleTest : public MenuTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(ToggleTest, WritesTheOtherSetting) {
  WriteFile("ldisplay.dat", GetParam().before);
  // Item 4, an empty line for its [ENTER] prompt, then 5 to leave.
  std::string out = RunMenu("4\n\n5\n");
  EXPECT_EQ(ReadFile("ldisplay.dat"), GetParam().after);
  EXPECT_NE(out.find(std::string("Local display now toggled ") + GetParam().shown +
                     " when a remote user enters\nthe door!.\n\nPress [ENTER]\n"),
            std::string::npos)
      << out;
}

INSTANTIATE_TEST_SUITE_P(Values, ToggleTest, ::testing::ValuesIn(kDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, ConfigurationSaveKeepsThePortAndNodeLines) {
  WriteFile("tallymo.cfg", Lines({"/bbs/GTUSER.BBS", "Old BBS", "Dana", "Reyes", "2", "7"}));
  // Item 3, field 2, the new name, then one 5 to leave the item and another to leave the menu.
  RunMenu("3\n2\nNew BBS\n5\n5\n");
  EXPECT_EQ(ReadFile("tallymo.cfg"),
            Lines({"/bbs/GTUSER.BBS", "New BBS", "Dana", "Reyes", "2", "7"}));
  // A file of four lines has no port and node lines, and saving must not add them.
  WriteFile("tallymo.cfg", "/bbs/DOOR.SYS\nOld BBS\nDana\nReyes\n");
  RunMenu("3\n1\n/bbs/node1/DOOR.SYS\n5\n5\n");
  EXPECT_EQ(ReadFile("tallymo.cfg"), Lines({"/bbs/node1/DOOR.SYS", "Old BBS", "Dana", "Reyes"}));
}

TEST_F(MenuTest, PictureCountIsTakenAsTypedAndWrittenBare) {
  // Two visits to item 2: the first sets the count to 2.5 and the second replaces it with 10,
  // which is what the file holds at the end.
  std::string out = RunMenu("2\n1\n2.5\n12\n2\n1\n10\n12\n5\n");
  EXPECT_NE(out.find(" 1.] Total Screens:  2.5 \n"), std::string::npos) << out;
  EXPECT_EQ(ReadFile("sysop.cfg").substr(0, 4), "10\r\n");
  EXPECT_NE(out.find(" 1.] Total Screens:  10 \n"), std::string::npos) << out;
}

// The door shows at most ten pictures: a count it cannot show is asked again.
TEST_F(MenuTest, PictureCountOutsideZeroToTenIsRedoneFromStart) {
  // -0.5 is refused rather than rounded to 0, and 1e400 gets the same answer as a count out of
  // range. The 0 after them is the lowest count taken.
  std::string out = RunMenu("2\n1\n-3\n11\n1e400\n-0.5\n0\n12\n5\n");
  std::string prompt = "Enter the total number of screens: ";
  EXPECT_NE(
      out.find(prompt + "-3\nRedo from start\n" + prompt + "11\nRedo from start\n" + prompt +
               "1e400\nRedo from start\n" + prompt + "-0.5\nRedo from start\n" + prompt + "0\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(ReadFile("sysop.cfg").substr(0, 3), "0\r\n");
}

TEST_F(MenuTest, FolderUnderAPictureNameIsNotFound) {
  // The name exists on disk, so a test for mere existence would accept it.
  std::filesystem::create_directory("gallery");
  std::string out = RunMenu("2\n2\nA gallery\ngallery\n\n12\n5\n");
  EXPECT_NE(out.find("FILE NOT FOUND!!!\nPRESS [ENTER]\n"), std::string::npos) << out;
  std::vector<std::string> cfg = FileLines("sysop.cfg");
  // One count line, ten descriptions and ten file names make 21, so picture 1 has its description
  // at index 1 and its file at index 11. Both are blanked when the file is not found.
  ASSERT_EQ(cfg.size(), 21u);
  EXPECT_EQ(cfg[1], std::string(40, ' '));
  EXPECT_EQ(cfg[11], "");
  EXPECT_EQ(cfg[12], "ship.rip");  // the other pictures stay
}

}  // namespace
