// tallyset's answers: number and text prompts as a BASIC-era INPUT reads them, on a
// terminal and from a script.
#include "setup/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>

#include "platform/files.h"

namespace {

// Checks how typed lines become numbers and text, first through the two parse functions and then
// through a SetupConsole working on string streams. The parse tables give one test per row, and
// the expected value is compared only where the row is accepted. The console tests play whole
// scripts and compare the exact output, which shows prompts, echo and the repeated question after
// a refused answer. An endless input line checks the length bound, and the last test sets terminal
// output against piped output.
struct NumberCase {
  const char* name;
  const char* answer;
  bool accepted;
  double value;
};

// The upper limit is that of single precision although the result is a double: 1e39 is refused.
// Size is judged on the whole number, not on the exponent alone: 0.05e402 is 5e400 and too large,
// while 0e99999 is simply zero. Too small is no error, so 0.0001e-399 reads as 0.
constexpr NumberCase kNumbers[] = {
    {"Empty", "", true, 0},
    {"Blanks", "   ", true, 0},
    {"Whole", " 12 ", true, 12},
    {"Negative", "-3", true, -3},
    {"Plus", "+4", true, 4},
    {"Fraction", "2.5", true, 2.5},
    {"LeadingPoint", ".5", true, 0.5},
    {"Exponent", "1E3", true, 1000},
    {"DoubleExponent", "1d2", true, 100},
    {"Letters", "abc", false, 0},
    {"TrailingLetters", "12abc", false, 0},
    {"Comma", "1,2", false, 0},
    {"TwoNumbers", "1 2", false, 0},
    {"SignOnly", "-", false, 0},
    {"PointOnly", ".", false, 0},
    {"ExponentWithoutDigits", "1e", false, 0},
    {"BeyondSinglePrecision", "1e39", false, 0},
    {"BeyondDoublePrecision", "1e400", false, 0},
    {"NegativeBeyondDouble", "-1e400", false, 0},
    {"ManyDigitsBeyondDouble", "123456789e400", false, 0},
    {"FractionBeyondDouble", "0.05e402", false, 0},
    {"HugeExponent", "1e99999999999999999999", false, 0},
    {"TooSmallIsZero", "1e-400", true, 0},
    {"SmallFractionIsZero", "0.0001e-399", true, 0},
    {"ZeroWithHugeExponent", "0e99999", true, 0},
    {"Quoted", "\"5\"", false, 0},
};

class NumberAnswerTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberAnswerTest, IsReadOrRefused) {
  // No row expects -99, so an accepted answer that left the value unset would fail.
  double value = -99;
  EXPECT_EQ(ParseNumberAnswer(GetParam().answer, value), GetParam().accepted);
  if (GetParam().accepted) {
    EXPECT_EQ(value, GetParam().value);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, NumberAnswerTest, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
  const char* name;
  const char* answer;
  bool accepted;
  const char* text;
};

// Quotes delimit the text only when they open the answer; later ones, as in say "hi", are kept as
// typed. A comma passes only inside a closed pair, so the half-open quote is refused.
constexpr TextCase kTexts[] = {
    {"BlanksDropped", "  Mountain lake  ", true, "Mountain lake"},
    {"Comma", "lake, dawn", false, ""},
    {"QuotedComma", "\"lake, dawn\"", true, "lake, dawn"},
    {"QuotedKeepsInnerBlanks", "  \" padded \"  ", true, " padded "},
    {"EmptyQuotes", "\"\"", true, ""},
    {"QuotesInside", "say \"hi\"", true, "say \"hi\""},
    {"OpenQuoteComma", "\"half, open", false, ""},
    {"Empty", "", true, ""},
};

class TextAnswerTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextAnswerTest, IsReadOrRefused) {
  std::string text;
  EXPECT_EQ(ParseTextAnswer(GetParam().answer, text), GetParam().accepted);
  if (GetParam().accepted) {
    EXPECT_EQ(text, GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, TextAnswerTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// A script that is not a terminal gets its answers echoed, hence the last constructor argument is
// the opposite of the third.
struct Scripted {
  explicit Scripted(const std::string& answers, bool terminal = false)
      : in(answers), console(in, out, terminal, !terminal) {}
  // Both streams stand before the console because members are built in declaration order and the
  // console is handed them.
  std::istringstream in;
  std::ostringstream out;
  SetupConsole console;
};

TEST(SetupConsoleTest, RefusedAnswerAsksAgainAfterRedoFromStart) {
  Scripted run("x\n1,2\n7\r\n");
  EXPECT_EQ(run.console.AskNumber("N> "), 7);
  // Each refused line is echoed before the message, and the carriage return after 7 does not reach
  // the echo.
  EXPECT_EQ(run.out.str(), "N> x\nRedo from start\nN> 1,2\nRedo from start\nN> 7\n");
  Scripted text("a, b\n\"a, b\"\n");
  EXPECT_EQ(text.console.AskText(": "), "a, b");
  EXPECT_EQ(text.out.str(), ": a, b\nRedo from start\n: \"a, b\"\n");
}

TEST(SetupConsoleTest, EndOfInputEndsThePromptLineAndIsReported) {
  // The empty script ends at the first prompt; the other one has its x refused and ends at the
  // second.
  for (const char* answers : {"", "x\n"}) {
    Scripted run(answers);
    EXPECT_THROW(run.console.AskNumber("N> "), EndOfInput) << answers;
    EXPECT_EQ(run.out.str().substr(run.out.str().size() - 4), "N> \n");
  }
  Scripted last("5");  // a last answer without its line end still counts
  EXPECT_EQ(last.console.AskNumber("N> "), 5);
  EXPECT_THROW(last.console.AskEnter("Press [ENTER]"), EndOfInput);
}

// Input that never ends its line, as /dev/zero gives: `length` bytes of `fill`, then the
// rest of the script.
class EndlessLine : public std::streambuf {
 public:
  EndlessLine(size_t length, char fill, std::string rest)
      : left_(length), block_(4096, fill), rest_(std::move(rest)) {}

 protected:
  // Called whenever the current block is used up. It hands out the fill in pieces of up to 4096
  // bytes, then the rest once, and after that leaves the read area empty, which reports the end of
  // input.
  int_type underflow() override {
    if (left_ > 0) {
      size_t size = std::min(left_, block_.size());
      left_ -= size;
      setg(block_.data(), block_.data(), block_.data() + size);
    } else if (!restGiven_) {
      // Without this flag the rest would be handed out again on each call and the input would not
      // end.
      restGiven_ = true;
      setg(rest_.data(), rest_.data(), rest_.data() + rest_.size());
    }
    // The conversion keeps a byte such as 0xFF distinct from the end-of-input value.
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  size_t left_;
  std::string block_, rest_;
  bool restGiven_ = false;
};

TEST(SetupConsoleTest, AnswerLineIsBoundedAndTheRestOfItSkipped) {
  // 64 MiB on one line, produced from a single 4096-byte block, so the test itself needs little
  // memory.
  EndlessLine input(64u << 20, 'x', "\n7\n");
  std::istream in(&input);
  std::ostringstream out;
  SetupConsole console(in, out, true, false);
  EXPECT_EQ(console.AskText(": "), std::string(kMaxLineBytes, 'x'));
  EXPECT_EQ(console.AskNumber("N> "), 7) << "the next answer starts after the long line's end";
  EXPECT_THROW(console.AskEnter("Press [ENTER]"), EndOfInput);

  EndlessLine zeros(64u << 20, '\0', "");  // no line end before the input ends
  std::istream zeroIn(&zeros);
  SetupConsole zeroConsole(zeroIn, out, true, false);
  // A line cut short by the end of input still counts as an answer; only the next question reports
  // the end.
  EXPECT_EQ(zeroConsole.AskText(": ").size(), kMaxLineBytes);
  EXPECT_THROW(zeroConsole.AskText(": "), EndOfInput);
}

TEST(SetupConsoleTest, TerminalGetsClearAndColoursButNoEcho) {
  Scripted terminal("12\n", true);
  terminal.console.ClearScreen();
  EXPECT_EQ(terminal.console.AskNumber("N> "), 12);
  terminal.console.RestoreColours();
  // Clear screen, cursor home, prompt, colour reset. The typed 12 is missing because a terminal
  // shows its own keystrokes.
  EXPECT_EQ(terminal.out.str(), "\x1b[2J\x1b[HN> \x1b[0m");

  Scripted pipe("12\n");
  pipe.console.ClearScreen();
  pipe.console.AskNumber("N> ");
  pipe.console.RestoreColours();
  EXPECT_EQ(pipe.out.str(), "N> 12\n");
}

}  // namespace
