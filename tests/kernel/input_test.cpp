#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/kernel/remote_caller.h"

namespace {

class InputTest : public RemoteCallerTest {
 protected:
  // The bytes of typing "hello world" from (5, 69): the d lands in column 79, so the
  // word moves to the next line.
  std::string HelloWorldBytes() {
    std::string bytes = Shown(5, 69, 11, 0, "");  // the empty prompt places the cursor
    std::string text = "hello world";
    for (size_t i = 0; i < text.size(); ++i) {
      bytes += Shown(5, 69 + static_cast<int>(i), 10, 0, text.substr(i, 1));
    }
    return bytes + Shown(5, 75, 10, 0, "     ") + "\r\n" + Shown(6, 1, 10, 0, "world");
  }
};

TEST_F(InputTest, KeyCodeCombinesBothCharacters) {
  EXPECT_EQ(KeyCode("A"), 65);
  EXPECT_EQ(KeyCode(kUpKey), 0x4800);
  EXPECT_EQ(KeyCode(kF10Key), 0x4400);
  EXPECT_EQ(KeyCode(""), 0);
}

TEST_F(InputTest, WordAtColumn79MovesToTheNextLine) {
  terminal.cursorRow = 5;
  terminal.cursorColumn = 69;
  fake.CallerSends("hello world\r");
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "hello world");
  EXPECT_EQ(fake.sent, HelloWorldBytes() + "\r\n");
}

TEST_F(InputTest, BackspaceWalksBackIntoTheWrappedLine) {
  terminal.cursorRow = 5;
  terminal.cursorColumn = 69;
  fake.CallerSends("hello world\b\b\b\b\b\b!\r");
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "hello!");
  std::string erase = "\b \b";
  std::string expected = HelloWorldBytes() + erase + erase + erase + erase + erase +
                         Shown(5, 75, 15, 0, "") + erase + Shown(5, 74, 10, 0, "!") + "\r\n";
  EXPECT_EQ(fake.sent, expected);
  EXPECT_EQ(fake.Screen().RowText(5).substr(68), "hello!");
  EXPECT_EQ(fake.Screen().RowText(6), "");
}

TEST_F(InputTest, BackspaceOnAnEmptyFirstLineShowsNothing) {
  fake.CallerSends("\b\r");
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "");
  EXPECT_EQ(fake.sent, Shown(1, 1, 11, 0, "") + "\r\n");
}

TEST_F(InputTest, FullFieldRefusesWithABellUntilEnter) {
  fake.CallerSends("abcd\r");
  ReadLine(3, 0);
  EXPECT_EQ(kernel.inputResult, "abc");
  std::string expected = Shown(1, 1, 11, 0, "") + Shown(1, 1, 10, 0, "a") +
                         Shown(1, 2, 10, 0, "b") + Shown(1, 3, 10, 0, "c") +
                         Shown(1, 4, 15, 0, "") + "\x07" + "\r\n";
  EXPECT_EQ(fake.sent, expected);
}

TEST_F(InputTest, HotKeyReturnsAtOnceWhileSysopKeysDoNot) {
  fake.LocalKey(kUpKey);
  fake.LocalKey(PcKey(0x3B));  // F1: no sysop function
  fake.CallerSends("xy", 1);
  WaitHotKey();
  EXPECT_EQ(kernel.inputResult, "x");
  EXPECT_EQ(session.sysopAdjustMinutes, -5);
  EXPECT_EQ(fake.sent, Shown(1, 1, 0, 0, "") + "\r\n");
  EXPECT_EQ(fake.SerialReadByte(), 'y');  // the next key is left for the next prompt
}

TEST_F(InputTest, LineWithoutBlankRunsOnAtColumn80) {
  terminal.cursorRow = 2;
  terminal.cursorColumn = 75;
  fake.CallerSends("abcdefghij\r");
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "abcdefghij");
  EXPECT_EQ(fake.sent.find("\r\n"), fake.sent.size() - 2);  // only the final line feed
}

// A chat line may wrap any number of times; every completed line stays in the result.
TEST_F(InputTest, LongLineKeepsEveryWrappedLine) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "word" + std::to_string(i % 10) + " ";
  fake.CallerSends(text + "\r");
  ReadLine();
  EXPECT_EQ(kernel.inputResult, text);
  EXPECT_EQ(terminal.cursorRow, 23);
}

TEST_F(InputTest, TimeLimitCountsFromEntryNotFromTheLastKey) {
  fake.CallerSends("ab", 30);
  ReadLine(5, 1, 100);
  EXPECT_EQ(kernel.inputResult, "-1");
  EXPECT_EQ(fake.Elapsed(), 101);
  EXPECT_FALSE(fake.sent.ends_with("\r\n"));
}

TEST_F(InputTest, KeyboardTimeoutWinsOverAnEqualTimeLimit) {
  UseDoorSys();
  ExpectExit([] {
    GetInput(
        {.maxLength = 1, .timeLimit = 240, .autoReturn = true, .promptRow = 22, .promptColumn = 1});
  });
  EXPECT_EQ(fake.Elapsed(), 244);  // idle 241, then the 3-second pause
  EXPECT_NE(fake.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
  EXPECT_FALSE(DropFileLines().empty());
}

TEST_F(InputTest, SysopKeysResetIdleSoTheTimeLimitEndsTheCall) {
  fake.LocalKey(kRightKey, 200);
  GetInput(
      {.maxLength = 1, .timeLimit = 240, .autoReturn = true, .promptRow = 22, .promptColumn = 1});
  EXPECT_EQ(kernel.inputResult, "-1");
  EXPECT_EQ(fake.Elapsed(), 241);
  EXPECT_EQ(session.securityLevel, 1);
}

TEST_F(InputTest, CallerBytesNeverActAsSysopKeys) {
  // ESC [ A is a terminal's Up arrow; NUL H, NUL D, NUL C look like Up, F10, F9.
  fake.CallerSends(std::string("\x1b[A") + kUpKey + kF10Key + kF9Key + kF8Key + "\x1b\r");
  GetInput({.echoForeground = Colour::kLightGreen,
            .autoReturn = true,
            .promptForeground = Colour::kLightCyan});
  EXPECT_EQ(kernel.inputResult, "HDCB");
  EXPECT_EQ(session.sysopAdjustMinutes, 0);
  EXPECT_TRUE(session.localDisplay);
  EXPECT_EQ(fake.sent.find("CHAT"), std::string::npos);
}

TEST_F(InputTest, FossilModeDropsTheCallersStar) {
  struct Case {
    int16_t fossilMode;
    const char* result;
  };
  for (Case c : {Case{1, "a"}, Case{0, "*a*"}}) {
    kernel.fossilMode = c.fossilMode;
    fake.CallerSends("*a*\r");
    GetInput({.echoForeground = Colour::kLightGreen,
              .autoReturn = true,
              .promptForeground = Colour::kLightCyan});
    EXPECT_EQ(kernel.inputResult, c.result) << "fossilMode " << c.fossilMode;
  }
}

TEST_F(InputTest, OnlyCharactersUpTo127AreText) {
  fake.CallerSends(
      "\x01\xe9"
      "a\x7f\x1b\r");
  fake.LocalKey("\x82");
  fake.LocalKey(std::string(1, '\0'));
  GetInput({.echoForeground = Colour::kLightGreen,
            .autoReturn = true,
            .promptForeground = Colour::kLightCyan});
  EXPECT_EQ(kernel.inputResult, "a\x7f");
}

TEST_F(InputTest, NoKeyIsLostInAFloodOrWhenBothSidesType) {
  std::string flood(300, 'k');
  fake.CallerSends(flood + "\r");
  GetInput({.echoForeground = Colour::kLightGreen,
            .autoReturn = true,
            .promptForeground = Colour::kLightCyan});
  EXPECT_EQ(kernel.inputResult, flood);

  fake.CallerSends("r");
  fake.LocalKey("L");  // the local key wins the pass, the caller's follows
  GetInput({.maxLength = 2,
            .echoForeground = Colour::kLightGreen,
            .autoReturn = true,
            .promptForeground = Colour::kLightCyan});
  EXPECT_EQ(kernel.inputResult, "Lr");
}

TEST_F(InputTest, SysopTypesAndEditsInALocalSession) {
  session.localMode = true;
  for (const char* key : {"o", "x", "\b", "k", "\r"}) fake.LocalKey(key);
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "ok");
  EXPECT_EQ(fake.sent, "");
  EXPECT_EQ(fake.Screen().RowText(1), "ok");
}

TEST_F(InputTest, SuppressedNewlineIsUsedOnce) {
  kernel.suppressInputNewline = 1;
  fake.CallerSends("a\r");
  ReadLine();
  EXPECT_EQ(kernel.suppressInputNewline, 0);
  EXPECT_FALSE(fake.sent.ends_with("\r\n"));
}

TEST_F(InputTest, CallerWhoHangsUpMidPromptGetsTheDropFileWritten) {
  UseDoorSys();
  GiveMinutes(45);
  fake.CallerSends("ab");
  fake.HangUpAt(5);
  ExpectExit([this] { ReadLine(); });
  std::vector<std::string> lines = DropFileLines();
  ASSERT_GE(lines.size(), 19u);
  EXPECT_EQ(lines[18], "45");  // minutes remaining
  EXPECT_EQ(fake.Screen().RowText(10), "                   Carrier lost ... Loading Test BBS");
}

struct TerminalKeyCase {
  const char* name;
  std::string bytes;   // what the caller's terminal sends before the hot key "q"
  const char* result;  // the key the menu gets
};

class TerminalKeyTest : public InputTest, public ::testing::WithParamInterface<TerminalKeyCase> {};

// A caller's arrow and function keys are no menu letters; ESC before anything else is.
TEST_P(TerminalKeyTest, SequenceIsDroppedThroughItsFinalByte) {
  fake.CallerSends(GetParam().bytes + "q");
  WaitHotKey();
  EXPECT_EQ(kernel.inputResult, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKeyTest,
    ::testing::Values(
        TerminalKeyCase{"F2", "\x1bOQ", "q"}, TerminalKeyCase{"Up", "\x1b[A", "q"},
        TerminalKeyCase{"Left", "\x1b[D", "q"},
        TerminalKeyCase{"PageUpWithParameters", "\x1b[5;2~", "q"},
        TerminalKeyCase{"TwoKeysInARow", "\x1b[A\x1bOP", "q"},
        TerminalKeyCase{"EscEscThenSequence", "\x1b\x1b[B", "q"},
        TerminalKeyCase{"EscThenLetterPasses", "\x1bx", "x"},
        // 16 bytes at most: the sequence ends there and the next byte is text.
        TerminalKeyCase{"LongSequenceIsCut", "\x1b[" + std::string(14, '1') + "z", "z"},
        TerminalKeyCase{"FinalByteAtTheLimitIsDropped", "\x1b[" + std::string(13, '1') + "z", "q"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rest of a sequence that comes more than a second after its ESC is typing again.
TEST_F(InputTest, SequenceEndsAfterASecond) {
  fake.CallerSends("\x1b[");
  fake.CallerSends("A", 1);  // within the second: still the terminal key
  fake.CallerSends("\x1b", 3);
  fake.CallerSends("[", 5);  // too late: text
  fake.CallerSends("\r", 6);
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "[");
}

}  // namespace
