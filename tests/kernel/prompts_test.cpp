/*
 * Checks the two "Press (ENTER)" prompts through the bytes the caller receives, the key left in
 * kernel.inputResult and the final cursor. On a positioning terminal the prompt goes to row 23, is
 * erased after the key, and the cursor returns to where it was. A plain terminal gets it as
 * ordinary text with no colours in the prompt, and the cursor stays behind it. The caller's keys
 * are queued before the prompt is called, because the call waits for one.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/kernel/remote_caller.h"

namespace {

class PromptsTest : public RemoteCallerTest {
 protected:
  void PlaceCursor(int16_t row, int16_t column) {
    terminal.cursorRow = row;
    terminal.cursorColumn = column;
  }
  // " (%}KEY}) " in colour 12: the key in blinking bright white.
  static std::string BlinkingKey(const std::string& key) {
    std::string bright = Sgr(15, 0);
    std::string blinking = bright;
    // Index 2 is the digit after ESC and the bracket, so "[1;37;40m" becomes "[5;37;40m": blink in
    // place of bold, sent after the bold one.
    blinking[2] = '5';
    return "\x1b[0m" + bright + blinking + key + "\x1b[0m" + Sgr(12, 0);
  }
};

TEST_F(PromptsTest, PressEnterOnAPositioningTerminalComesBackToTheCursor) {
  PlaceCursor(12, 40);
  fake.CallerSends("\r");
  PressEnter();
  std::string prompt =
      Pos(23, 26) + Sgr(12, 0) + " Press (" + BlinkingKey("ENTER") + ") to Continue " + "\x1b[0m";
  size_t at = fake.sent.find(prompt);
  ASSERT_NE(at, std::string::npos) << fake.sent;
  EXPECT_EQ(fake.sent.find("\r\n", at), std::string::npos);  // the key ends without a line feed
  EXPECT_EQ(kernel.inputResult, "");
  EXPECT_EQ(kernel.suppressInputNewline, 0);
  EXPECT_EQ(terminal.cursorRow, 12);
  EXPECT_EQ(terminal.cursorColumn, 40);
  EXPECT_EQ(fake.Screen().RowText(23), "");
}

TEST_F(PromptsTest, PressEnterOnAPlainTerminalPrintsOnTheNextLine) {
  session.graphicsTerminal = false;
  PlaceCursor(10, 5);
  fake.CallerSends("x");
  PressEnter();
  EXPECT_EQ(fake.sent, "\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue ");
  EXPECT_EQ(kernel.inputResult, "x");
  EXPECT_EQ(terminal.cursorRow, 11);
  // The cursor ends at 27 blanks plus 27 characters of prompt plus 1.
  EXPECT_EQ(terminal.cursorColumn, 55);  // right after the prompt
}

TEST_F(PromptsTest, PressEnterOrExitReturnsTheKeyAsTyped) {
  PlaceCursor(12, 40);
  fake.CallerSends("e");
  PressEnterOrExit();
  // The key is not turned into upper case, so code that tests for E has to accept both.
  EXPECT_EQ(kernel.inputResult, "e");
  std::string prompt = Pos(23, 19) + Sgr(12, 0) + " Press (" + BlinkingKey("ENTER") +
                       ") to Continue or (" + BlinkingKey("E") + ") to Exit " + "\x1b[0m";
  EXPECT_NE(fake.sent.find(prompt), std::string::npos) << fake.sent;
  EXPECT_EQ(terminal.cursorRow, 12);
  EXPECT_EQ(terminal.cursorColumn, 40);
  EXPECT_EQ(fake.Screen().RowText(23), "");
}

TEST_F(PromptsTest, PressEnterOrExitOnAPlainTerminal) {
  session.graphicsTerminal = false;
  PlaceCursor(10, 1);
  fake.CallerSends("\r");
  PressEnterOrExit();
  EXPECT_EQ(kernel.inputResult, "");
  // Row 23 is cleared first (which puts the cursor there), so the line feed after the
  // prompt scrolls and sends a second one.
  EXPECT_EQ(fake.sent, Sgr(15, 0) + "\x1b[0K" + std::string(20, ' ') +
                           "Press (ENTER) to Continue or (E) to Exit\r\n\r\n");
}

TEST_F(PromptsTest, SysopKeysWorkWhileAPromptWaits) {
  fake.LocalKey(kUpKey);
  fake.LocalKey(kF9Key);
  // Enter comes a second later, so the two sysop keys are handled while the prompt is still
  // waiting.
  fake.CallerSends("\r", 1);
  PressEnter();
  EXPECT_EQ(session.sysopAdjustMinutes, -5);
  EXPECT_FALSE(session.localDisplay);
}

}  // namespace
