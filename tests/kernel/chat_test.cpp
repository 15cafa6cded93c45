#include <gtest/gtest.h>

#include <string>

#include "dropfile/session.h"
#include "kernel/kernel.h"
#include "terminal/output.h"
#include "terminal/screen_save.h"
#include "tests/kernel/remote_caller.h"

namespace {

class ChatTest : public RemoteCallerTest {
 protected:
  size_t Count(const std::string& text) {
    size_t count = 0;
    for (size_t at = fake.sent.find(text); at != std::string::npos;
         at = fake.sent.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(ChatTest, ChatOverMidnightGivesTheMinutesBackAndTheCallersEscIsText) {
  fake.SetTime(1996, 3, 12, 23, 58, 0);
  GiveMinutes(60);
  fake.CallerSends("ab");  // the interrupted prompt's text so far
  fake.LocalKey(kF10Key, 1);
  fake.CallerSends("hi\r", 10);
  fake.CallerSends("\x1b", 100);  // the caller's Esc does not end the chat
  for (const char* key : {"o", "k", "\r"}) fake.LocalKey(key, 200);
  fake.LocalKey(kEscKey, 300);  // 00:03
  fake.CallerSends("\r", 301);  // the prompt after the chat
  fake.CallerSends("c\r", 302);
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "abc");
  EXPECT_EQ(session.sysopAdjustMinutes, -5);
  EXPECT_EQ(kernel.chatActive, 0);
  EXPECT_NE(fake.sent.find("Sysop CHAT active at 23:58"), std::string::npos);
  EXPECT_NE(fake.sent.find("Sysop CHAT ended at 00:03"), std::string::npos);
  // Chat lines start on row 3 in light green, one line each.
  EXPECT_NE(fake.sent.find(Shown(3, 1, 10, 0, "h") + Shown(3, 2, 10, 0, "i") + "\r\n"),
            std::string::npos);
}

TEST_F(ChatTest, ChatShownLocallyWithTheDisplayOffIsClearedAfterwards) {
  session.localDisplay = 0;
  fake.LocalKey(kF10Key);
  fake.LocalKey(kEscKey, 1);
  fake.CallerSends("\r", 2);
  fake.CallerSends("x", 3);
  WaitHotKey();
  EXPECT_EQ(kernel.inputResult, "x");
  EXPECT_EQ(session.localDisplay, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(fake.Screen().RowText(row), "") << row;
}

TEST_F(ChatTest, F10DuringChatStartsNoSecondChat) {
  fake.LocalKey(kF10Key);
  fake.LocalKey(kF10Key, 1);
  fake.LocalKey(kEscKey, 2);
  fake.CallerSends("\r", 3);
  fake.CallerSends("x", 4);
  WaitHotKey();
  EXPECT_EQ(Count("Sysop CHAT active"), 1u);
}

TEST_F(ChatTest, ShellRunsForTheSysopAndTheCallerGetsTheScreenBack) {
  fake.Screen().PutCell(2, 5, 'M', 0x1E);  // yellow on blue
  fake.CallerSends("ab");
  fake.LocalKey(kF5Key, 1);
  fake.CallerSends("\r", 2);  // the prompt after the shell
  fake.CallerSends("c\r", 3);
  ReadLine();
  EXPECT_EQ(fake.shells, 1);
  EXPECT_EQ(kernel.inputResult, "abc");
  size_t away = fake.sent.find("Sysop has exited to DOS ...");
  size_t back = fake.sent.find("I'm back. Thanks for waiting!");
  size_t redrawn = fake.sent.find(Sgr(14, 1) + "M\x1b[0m");
  ASSERT_NE(away, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(away, back);
  EXPECT_NE(redrawn, std::string::npos);
  EXPECT_LT(back, redrawn);
  EXPECT_EQ(session.sysopAdjustMinutes, 0);  // shell time is not given back
}

// Rows 1 to 23 go out in runs of one colour; a change of colour sends the run so far and
// then the changed character alone.
TEST_F(ChatTest, RedrawSendsRunsOfOneColour) {
  ScreenBuffer buffer;
  buffer.fill(0x0720);       // blanks, light grey on black
  buffer[2] = 0x1E41;        // row 1, column 3: "A" yellow on blue
  buffer[80] = 0x8C42;       // row 2, column 1: "B" blinking light red
  buffer[23 * 80] = 0x1F5A;  // row 24 is not sent
  RedrawScreen(buffer);

  std::string bright = Sgr(12, 0), blinking = bright;
  blinking[2] = '5';
  std::string expected = Sgr(15, 0) + "\x1b[2J";
  expected += Shown(1, 1, 7, 0, "  ") + Shown(1, 3, 14, 1, "A") + Shown(1, 4, 14, 1, "") +
              Shown(1, 4, 7, 0, " ") + Shown(1, 5, 7, 0, std::string(76, ' ')) + "\r\n";
  expected += Shown(2, 1, 7, 0, "") + Pos(2, 1) + bright + blinking + "B\x1b[0m" + Pos(2, 2) +
              bright + blinking + "\x1b[0m" + Shown(2, 2, 7, 0, " ") +
              Shown(2, 3, 7, 0, std::string(78, ' ')) + "\r\n";
  for (int row = 3; row <= 23; ++row) {
    expected += Shown(row, 1, 7, 0, std::string(80, ' ')) + (row < 23 ? "\r\n" : "");
  }
  EXPECT_EQ(fake.sent, expected);
}

}  // namespace
