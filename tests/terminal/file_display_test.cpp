/*
 * Checks how screen files reach the caller, through paged text display and through raw blocks.
 * Each test writes a file into the scratch directory, queues any keys the prompt will ask for,
 * runs DisplayTextFile or SendRawFile, and then compares the fake platform's record: all bytes in
 * fake.sent, single sends in fake.sends, and the local screen. Keys must be queued before the
 * call, because the display runs to its end inside it.
 */
#include "terminal/file_display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/support/door_test.h"

namespace {

// Built with a count because a plain "\0" literal would convert to an empty string.
const std::string kNul(1, '\0');
// Position, colour 15 on 0 and reset with no text between: the frame that opens a text display.
const std::string kHome = Esc("[1;1f") + Esc("[1;37;40m") + Esc("[0m");

class FileDisplayTest : public DoorTest {
 protected:
  // The base SetUp resets the session, so the caller's settings have to follow it.
  void SetUp() override {
    DoorTest::SetUp();
    BeAnsiCaller(false);
    session.minutesRemaining = 60;  // the paging prompt's key wait checks the time left
  }
  // A screen file of `count` lines "line1", "line2", ...
  void WriteNumberedFile(const std::string& name, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line" + std::to_string(i) + "\r\n";
    WriteFile(name, text);
  }
  // What the caller receives for those lines: a NUL stands between each line's text and its CR LF.
  static std::string Sent(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line" + std::to_string(i) + kNul + "\r\n";
    return text;
  }
};

// Twenty lines from row 1 leave the cursor on row 21, still without a prompt.
TEST_F(FileDisplayTest, TwentyLinesNeedNoPrompt) {
  WriteNumberedFile("vote1.rip", 20);
  DisplayTextFile("vote1.rip");
  EXPECT_EQ(fake.sent, kHome + Sent(1, 20));
  EXPECT_EQ(terminal.cursorRow, 21);
  EXPECT_EQ(terminal.cursorColumn, 1);
}

TEST_F(FileDisplayTest, BareLineFeedsAndAnUnendedLastLine) {
  WriteFile("vote2.rip", "one\ntwo\r\nthree");
  DisplayTextFile("vote2.rip");
  EXPECT_EQ(fake.sent, kHome + "one" + kNul + "\r\ntwo" + kNul + "\r\nthree" + kNul + "\r\n");
}

TEST_F(FileDisplayTest, TwentyOneLinesEndWithThePrompt) {
  WriteNumberedFile("vote1.rip", 21);
  fake.CallerSends("\r");
  DisplayTextFile("vote1.rip");
  std::string prompt = Esc("[23;19f");  // the centred continue-or-exit prompt
  ASSERT_EQ(fake.sent.substr(0, kHome.size() + Sent(1, 21).size()), kHome + Sent(1, 21));
  EXPECT_NE(fake.sent.find(prompt), std::string::npos);
  EXPECT_NE(fake.sent.find(Esc("[2J")), std::string::npos);  // the next page was begun
}

TEST_F(FileDisplayTest, AnswerEEndsTheDisplay) {
  WriteNumberedFile("vote1.rip", 30);
  fake.CallerSends("e");
  DisplayTextFile("vote1.rip");
  EXPECT_NE(fake.sent.find("line21" + kNul), std::string::npos);
  EXPECT_EQ(fake.sent.find("line22"), std::string::npos);
  EXPECT_EQ(fake.sent.find(Esc("[2J")), std::string::npos);
}

TEST_F(FileDisplayTest, OtherAnswerClearsAndShowsTheNextPage) {
  WriteNumberedFile("vote1.rip", 30);
  fake.CallerSends("x");
  DisplayTextFile("vote1.rip");
  size_t clear = fake.sent.find(Esc("[1;37;40m") + Esc("[2J"));
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(fake.sent.substr(fake.sent.size() - Sent(22, 30).size()), Sent(22, 30));
  EXPECT_LT(clear, fake.sent.find("line22"));
  EXPECT_EQ(terminal.cursorRow, 10);
}

// With cursor save and movement sequences in the file, the line ends are dropped and the text goes
// out in one send with a single NUL at its end. On screen "ab" fills columns 1 and 2, the
// five-column move leads from 3 to 8, and "xcd" follows there.
TEST_F(FileDisplayTest, CursorAnimatedFileGoesAsOneBlock) {
  WriteFile("anim.rip", "ab\r\n\x1b[s\x1b[5Cx\r\ncd\r\n");
  session.localDisplay = true;
  DisplayTextFile("anim.rip");
  ASSERT_EQ(fake.sends.size(), 2u);
  EXPECT_EQ(fake.sends[0], kHome);
  EXPECT_EQ(fake.sends[1], "ab\x1b[s\x1b[5Cxcd" + kNul);
  EXPECT_EQ(terminal.cursorRow, 3);
  EXPECT_EQ(fake.Screen().RowText(1), "ab     xcd");
}

// Blanks around the name are ignored, and a local session sends nothing down the line.
TEST_F(FileDisplayTest, LocalCopyOfAScreenFile) {
  session.localMode = true;
  session.localDisplay = true;
  WriteNumberedFile("vote9.rip", 3);
  DisplayTextFile("  vote9.rip  ");
  EXPECT_EQ(fake.sent, "");
  EXPECT_EQ(fake.Screen().Dump(1, 4), "line1\nline2\nline3\n");
  EXPECT_EQ(fake.Screen().Grid().At(1, 1).attribute, 0x0F);
}

TEST_F(FileDisplayTest, MissingFileReply) {
  DisplayTextFile("nothere.rip");
  // The text is centred: 15 characters on 80 columns start at (80 - 15) / 2 = 32, on the row below
  // the opening line end.
  EXPECT_EQ(fake.sent,
            "\r\n" + Esc("[2;32f") + Esc("[1;31;40m") + "File not found!" + Esc("[0m") + "\a\r\n");
  EXPECT_NEAR(fake.sleptSeconds, 2, 0.05);
  fake.sent.clear();
  SendRawFile("   ");
  EXPECT_NE(fake.sent.find("File not found!"), std::string::npos);
  // A folder under a picture's name is no file: the reply, not a read error.
  ASSERT_EQ(mkdir("pics", 0755), 0);
  fake.sent.clear();
  SendRawFile("pics");
  EXPECT_NE(fake.sent.find("File not found!"), std::string::npos);
  fake.sent.clear();
  DisplayTextFile(".");
  EXPECT_NE(fake.sent.find("File not found!"), std::string::npos);
  // The sysop learns which file is missing, on his diagnostic line and in VESTRL.ERR.
  std::vector<std::string> told = {"screen file nothere.rip: not found",
                                   "screen file (no name): not found",
                                   "screen file pics: not found", "screen file .: not found"};
  EXPECT_EQ(fake.diagnostics, told);
  std::string log;
  for (const std::string& line : told) log += "tallymo: " + line + "\r\n";
  EXPECT_EQ(ReadFile("VESTRL.ERR"), log);
}

struct BlockCase {
  size_t length;
  std::vector<size_t> blocks;
};

class RawFileTest : public FileDisplayTest, public ::testing::WithParamInterface<BlockCase> {};

// Counting modulo 251 rather than 256 makes neighbouring blocks differ (byte 256 is 5, not 0), so
// a repeated or swapped block would show. An empty file makes no send at all, and 512 bytes make
// no empty third block.
TEST_P(RawFileTest, SendsBlocksOf256) {
  std::string bytes;
  for (size_t i = 0; i < GetParam().length; ++i) bytes.push_back(static_cast<char>(i % 251));
  WriteFile("pic.rip", bytes);
  SendRawFile(" pic.rip ");
  std::vector<size_t> sizes;
  for (const std::string& block : fake.sends) sizes.push_back(block.size());
  EXPECT_EQ(sizes, GetParam().blocks);
  EXPECT_EQ(fake.sent, bytes);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RawFileTest,
                         ::testing::Values(BlockCase{0, {}}, BlockCase{256, {256}},
                                           BlockCase{257, {256, 1}}, BlockCase{300, {256, 44}},
                                           BlockCase{512, {256, 256}}));

// 300 bytes go as two blocks, 256 and 44, so "a" and "b" are taken and "c" is still waiting.
TEST_F(FileDisplayTest, RawFileDiscardsSysopKeysAndRestoresTheWindow) {
  session.localDisplay = true;
  WriteFile("pic.rip", std::string(300, 'x'));
  fake.LocalKey("a");
  fake.LocalKey("b");
  fake.LocalKey("c");
  SendRawFile("pic.rip");
  EXPECT_EQ(fake.ReadLocalKey(), "c");  // one key per block was taken
  EXPECT_EQ(fake.Screen().WindowBottom(), 23);
  EXPECT_EQ(fake.Screen().RowText(1), std::string(80, 'x'));
}

}  // namespace
