#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"
#include "terminal/screen_save.h"
#include "terminal/status_line.h"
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
  session.localDisplay = false;
  fake.LocalKey(kF10Key);
  fake.LocalKey(kEscKey, 1);
  fake.CallerSends("\r", 2);
  fake.CallerSends("x", 3);
  WaitHotKey();
  EXPECT_EQ(kernel.inputResult, "x");
  EXPECT_FALSE(session.localDisplay);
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
  buffer.fill({' ', 0x07});       // blanks, light grey on black
  buffer[2] = {'A', 0x1E};        // row 1, column 3: "A" yellow on blue
  buffer[80] = {'B', 0x8C};       // row 2, column 1: "B" blinking light red
  buffer[23 * 80] = {'Z', 0x1F};  // row 24 is not sent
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

// The picture menu as the sysop and the caller see it, with the prompt waiting on row 23.
class RestoreTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    fake.SetTime(1996, 3, 12, 10, 0, 0);
    GiveMinutes(60);
    for (const auto& [row, text] : kRows)
      PrintAt(text,
              {.foreground = Colour::kLightGrey, .row = static_cast<int16_t>(row), .column = 1});
    PrintAt("    ", {.foreground = Colour::kLightGrey, .row = 3, .column = 1});
    PrintAt("Picture Description", {.foreground = Colour::kLightCyan, .row = 3, .column = 5});
    PrintAt("Your choice: ", {.foreground = Colour::kLightGrey, .row = 23, .column = 1});
    UpdateStatusLine();
    fake.sent.clear();
  }

  // What the caller receives when the menu is put back: the clearing line, every row in
  // runs of one colour, and the cursor back at the prompt.
  static std::string MenuRedraw() {
    std::string bytes = Sgr(15, 0) + "\x1b[2J";
    for (int row = 1; row <= 23; ++row) {
      std::string text;
      for (const auto& [at, line] : kRows) {
        if (at == row) text = line;
      }
      if (row == 23) text = "Your choice: ";
      if (row == 3) {
        bytes += Shown(3, 1, 7, 0, "    ") + Shown(3, 5, 11, 0, "P") +
                 Shown(3, 6, 11, 0, "icture Description") + Shown(3, 24, 7, 0, " ") +
                 Shown(3, 25, 7, 0, std::string(56, ' '));
      } else {
        bytes += Shown(row, 1, 7, 0, text + std::string(80 - text.size(), ' '));
      }
      if (row < 23) bytes += "\r\n";
    }
    return bytes + Shown(23, 14, 15, 0, "");
  }

  // The sysop presses `key` at the menu prompt, ends chat or shell, the caller answers the
  // press-Enter prompt and then picks "x" without a line end: the bytes of the last redraw.
  std::string InterruptMenu(const std::string& key) {
    fake.sent.clear();
    fake.LocalKey(key);
    if (key == kF10Key) fake.LocalKey(kEscKey, 1);
    fake.CallerSends("\r", 2);
    fake.CallerSends("x", 3);
    kernel.suppressInputNewline = 1;
    WaitHotKey();
    EXPECT_EQ(kernel.inputResult, "x");
    return fake.sent.substr(fake.sent.rfind(Sgr(15, 0) + "\x1b[2J"));
  }

  static constexpr std::pair<int, const char*> kRows[] = {
      {1, "Tallymo"},
      {5, " 1.] Mountain lake at dawn"},
      {6, " 2.] Tall ship under full sail"},
      {22, "--------------------------------------------------------------------------------"},
  };
};

// Each saved row fills all 80 columns and the local window ends at row 23: a redraw that
// let those rows scroll it put the screen back two rows higher, and the next chat or shell
// saved and sent the shifted copy.
TEST_F(RestoreTest, ChatsAndShellPutTheSameScreenBackOnBothSidesEveryTime) {
  std::string shown = fake.Screen().Dump();
  ScreenBuffer saved;
  SaveLocalScreen(saved);
  for (const std::string& key : {kF10Key, kF10Key, kF5Key, kF10Key}) {
    SCOPED_TRACE(key == kF5Key ? "shell" : "chat");
    EXPECT_EQ(InterruptMenu(key), MenuRedraw());
    EXPECT_EQ(fake.Screen().Dump(), shown);
    ScreenBuffer now;
    SaveLocalScreen(now);
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + 23 * 80, saved.begin()))
        << "colours of rows 1 to 23";
    EXPECT_EQ(fake.Screen().WindowBottom(), 23) << "the status rows stay out of the window";
    EXPECT_EQ(fake.Screen().Grid().cursorRow, 23);
    EXPECT_EQ(fake.Screen().Grid().cursorColumn, 14);
  }
}

// A RIP caller's screen is graphics and buttons the text copy lacks: after chat or shell
// he gets the screen file and what was drawn over it again, byte for byte as first sent,
// and the sysop gets his text copy back. A screen with no RIP line comes back as text.
TEST_F(RestoreTest, RipCallerGetsHisScreenAgainAsItWasSent) {
  kernel.ripFieldsLive = true;
  ClearScreen(0);
  SendToCaller("\r\n!|*\r\n!|1M00001I0A1100000V\r\n");
  PrintAt("12", {.foreground = Colour::kLightCyan, .row = 5, .column = 55});
  PrintAt("Your choice: ", {.foreground = Colour::kLightGrey, .row = 23, .column = 1});
  std::string screen = fake.sent.substr(fake.sent.rfind(Sgr(15, 0) + "\x1b[2J"));
  std::string shown = fake.Screen().Dump();
  for (const std::string& key : {kF10Key, kF5Key, kF10Key}) {
    SCOPED_TRACE(key == kF5Key ? "shell" : "chat");
    // The screen so far, then the waiting prompt's placement, as the caller got them; then
    // the cursor back at the prompt.
    screen += Shown(23, 14, 0, 0, "");
    EXPECT_EQ(InterruptMenu(key), screen + Shown(23, 14, 15, 0, ""));
    screen += Shown(23, 14, 15, 0, "");
    EXPECT_EQ(fake.Screen().Dump(), shown);
    EXPECT_EQ(fake.Screen().Grid().cursorRow, 23);
    EXPECT_EQ(fake.Screen().Grid().cursorColumn, 14);
  }
}

TEST_F(RestoreTest, RipCallersTextScreenComesBackAsText) {
  kernel.ripFieldsLive = true;
  EXPECT_EQ(InterruptMenu(kF10Key), MenuRedraw());
}

}  // namespace
