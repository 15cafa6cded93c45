// tallyset's answers: number and text prompts as a BASIC-era INPUT reads them, on a
// terminal and from a script.
#include "setup/console.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct NumberCase {
  const char* name;
  const char* answer;
  bool accepted;
  double value;
};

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
    {"Quoted", "\"5\"", false, 0},
};

class NumberAnswerTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberAnswerTest, IsReadOrRefused) {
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

struct Scripted {
  explicit Scripted(const std::string& answers, bool terminal = false)
      : in(answers), console(in, out, terminal, !terminal) {}
  std::istringstream in;
  std::ostringstream out;
  SetupConsole console;
};

TEST(SetupConsoleTest, RefusedAnswerAsksAgainAfterRedoFromStart) {
  Scripted run("x\n1,2\n7\r\n");
  EXPECT_EQ(run.console.AskNumber("N> "), 7);
  EXPECT_EQ(run.out.str(), "N> x\nRedo from start\nN> 1,2\nRedo from start\nN> 7\n");
  Scripted text("a, b\n\"a, b\"\n");
  EXPECT_EQ(text.console.AskText(": "), "a, b");
  EXPECT_EQ(text.out.str(), ": a, b\nRedo from start\n: \"a, b\"\n");
}

TEST(SetupConsoleTest, EndOfInputEndsThePromptLineAndIsReported) {
  for (const char* answers : {"", "x\n"}) {
    Scripted run(answers);
    EXPECT_THROW(run.console.AskNumber("N> "), EndOfInput) << answers;
    EXPECT_EQ(run.out.str().substr(run.out.str().size() - 4), "N> \n");
  }
  Scripted last("5");  // a last answer without its line end still counts
  EXPECT_EQ(last.console.AskNumber("N> "), 5);
  EXPECT_THROW(last.console.AskEnter("Press [ENTER]"), EndOfInput);
}

TEST(SetupConsoleTest, TerminalGetsClearAndColoursButNoEcho) {
  Scripted terminal("12\n", true);
  terminal.console.ClearScreen();
  EXPECT_EQ(terminal.console.AskNumber("N> "), 12);
  terminal.console.RestoreColours();
  EXPECT_EQ(terminal.out.str(), "\x1b[2J\x1b[HN> \x1b[0m");

  Scripted pipe("12\n");
  pipe.console.ClearScreen();
  pipe.console.AskNumber("N> ");
  pipe.console.RestoreColours();
  EXPECT_EQ(pipe.out.str(), "N> 12\n");
}

}  // namespace
