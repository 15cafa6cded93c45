// tallymo --render: its words, and the PNG and terminal forms it writes.
#include "poll/render_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/fake/fake_platform.h"
#include "platform/files.h"
#include "rip/image.h"

namespace {

// Checks --render at each stage: how its words are parsed, what RenderCommand writes and returns
// for files in a temporary directory, and the picture or summary TerminalPicture makes of a
// renderer. The last test runs the built program through a shell and reads its standard output.
// RenderCommand's results here are 0 for success, 1 for a missing input file and 2 for words it
// cannot use.
struct WordsCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> files;
  std::string png;
  bool ok;
};

const WordsCase kWordsCases[] = {
    {"OneFile", {"a.rip"}, {"a.rip"}, "", true},
    {"FilesInOrder", {"vote2.rip", "ship.rip"}, {"vote2.rip", "ship.rip"}, "", true},
    {"PngAnywhere", {"--png", "out.png", "a.rip", "b.rip"}, {"a.rip", "b.rip"}, "out.png", true},
    {"NoFile", {"--png", "out.png"}, {}, "out.png", false},
    {"PngWithoutName", {"a.rip", "--png"}, {"a.rip"}, "", false},
    {"TwoPngs", {"a.rip", "--png", "x.png", "--png", "y.png"}, {"a.rip"}, "x.png", false},
};

class RenderWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(RenderWordsTest, Parses) {
  RenderRequest request = ParseRenderWords(GetParam().words);
  EXPECT_EQ(request.error.empty(), GetParam().ok);
  // After an error only the error counts, so the files and png of a refused row are not compared.
  if (!GetParam().ok) return;
  EXPECT_EQ(request.files, GetParam().files);
  EXPECT_EQ(request.pngPath, GetParam().png);
}

INSTANTIATE_TEST_SUITE_P(Rip, RenderWordsTest, testing::ValuesIn(kWordsCases),
                         [](const testing::TestParamInfo<WordsCase>& info) {
                           return info.param.name;
                         });

class RenderFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the new name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rip-render-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so a test that writes another file must add its name
    // here. Unlinking a name the test never made fails harmlessly.
    for (const char* name : {"menu.rip", "pic.rip", "out.png"}) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
  FakePlatform os;
};

TEST_F(RenderFilesTest, FilesAreOneStreamInThePng) {
  // The second file's line starts right after the first file's last line end.
  ASSERT_EQ(ReplaceFile(dir + "/menu.rip", "\r\n!|S0104|B0000HR9P\r\n"), 0);
  ASSERT_EQ(ReplaceFile(dir + "/pic.rip", "!|S0102|B00000A0A\r\n"), 0);
  ASSERT_EQ(RenderCommand({dir + "/menu.rip", dir + "/pic.rip", "--png", dir + "/out.png"}, os), 0);
  std::optional<std::string> png = ReadFileBytes(dir + "/out.png");
  ASSERT_TRUE(png);
  std::optional<rip::RgbImage> image = rip::DecodePng(*png);
  ASSERT_TRUE(image);
  // The second file's green bar covers (0,0) to (10,10) of the first file's red screen. Green here
  // and red at (100,100) can both hold only if the files ran in order on one screen.
  EXPECT_EQ(image->pixels[0], 0x00AA00u);
  EXPECT_EQ(image->pixels[100 * rip::kWidth + 100], 0xAA0000u);
}

TEST_F(RenderFilesTest, MissingFileAndBadWordsFail) {
  EXPECT_EQ(RenderCommand({dir + "/none.rip", "--png", dir + "/out.png"}, os), 1);
  // A failed read must leave no picture behind.
  EXPECT_FALSE(FileExists(dir + "/out.png"));
  EXPECT_EQ(RenderCommand({"--png"}, os), 2);
}

TEST(RenderCommandTest, TextSummaryNamesFieldsAndUndrawnCommands) {
  rip::Renderer r;
  // The field from 1M and the one from the button 1U are both listed, by their host commands A and
  // V and in the order they were made.
  r.Feed("!|1M00001KDB1X1000000A|1UEA1CH61Y2E00<>Vote<>V|1C0000101000\r\n");
  EXPECT_EQ(TerminalPicture(r, TerminalGraphics::kOff, 80),
            "RIP screen, 640x350, 2 mouse fields: A V\nnot drawn: 1C (1)\n");
  // With half blocks the result is the picture alone, without the summary lines.
  EXPECT_EQ(TerminalPicture(r, TerminalGraphics::kHalfBlocks, 40),
            rip::EncodeHalfBlocks(r.GetFrame(), 40));
}

}  // namespace

namespace {

TEST(RenderCommandTest, TheDoorProgramTakesTheWord) {
  // The assignment in front applies to this one command and asks for the text form. The two macros
  // are string literals that the compiler joins to their neighbours.
  std::string command =
      "TALLYMO_GRAPHICS=off " TALLYMO_BINARY " --render " TALLYMO_SOURCE_DIR "/door/vote5.rip";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  // Reads until fread gives 0, so the program can write all its output before pclose waits for it.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose gives the wait status, which is 0 only for a normal exit with code 0.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out, "RIP screen, 640x350, 11 mouse fields: 1 2 3 4 5 6 7 8 9 0 Q\nnot drawn: none\n");
}

}  // namespace
