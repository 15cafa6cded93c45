// The words tallymo answers without starting the door, and the version the door shows.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tallymo_version.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

struct Answer {
  int exitCode = -1;
  std::string output;
};

// Runs tallymo with `words`, standard input empty, and collects its standard output (and
// standard error, unless `errorsPath` names a file for it). In `workDir` when given.
Answer RunTallymo(const std::string& words, const std::string& workDir = "",
                  const std::string& errorsPath = "") {
  Answer answer;
  std::string errors = errorsPath.empty() ? "&1" : errorsPath;
  std::string command = std::string(TALLYMO_BINARY) + " " + words + " </dev/null 2>" + errors;
  if (!workDir.empty()) command = "cd " + workDir + " && " + command;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answer;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    answer.output.append(buffer, got);
  }
  int status = pclose(pipe);
  answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return answer;
}

TEST(CommandWordsTest, VersionPrintsTheProjectVersion) {
  Answer answer = RunTallymo("--version");
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.output, std::string("tallymo ") + kTallymoVersion + "\n");
}

TEST(CommandWordsTest, HelpNamesEveryCommandLineWord) {
  Answer answer = RunTallymo("--help");
  EXPECT_EQ(answer.exitCode, 0);
  for (const char* word :
       {"<configuration file>", "LOCAL", "-D<path>", "-N<n>", "-H<n>", "-C<port>", "-RAW", "-STDIO",
        "/FD", "/<irq>", "*%IRQ%", "--version", "--help"}) {
    EXPECT_NE(answer.output.find(word), std::string::npos) << word;
  }
}

// Words that start no door, run in a door directory: standard output, standard error and
// the exit code; and whether VESTRL.ERR was left there.
struct WordsAnswer {
  int exitCode = -1;
  std::string output, errors;
  bool errorLog = false;
};

WordsAnswer RunInDoorDirectory(const std::string& words) {
  DoorDirectory dir{TALLYMO_SOURCE_DIR "/door"};
  std::string errors = dir.PathOf("stderr.txt");
  WordsAnswer answer;
  Answer run = RunTallymo(words, dir.Path(), errors);
  answer.exitCode = run.exitCode;
  answer.output = run.output;
  answer.errors = dir.Read("stderr.txt");
  answer.errorLog = dir.Exists("VESTRL.ERR");
  return answer;
}

struct WordsCase {
  const char* name;
  const char* words;
  int exitCode;
  const char* output;  // the start of standard output
  const char* errors;  // the start of standard error
};

constexpr const char* kUsageStart = "Usage: tallymo <configuration file> [word ...]";

const WordsCase kWordsCases[] = {
    {"NoWords", "", 2, "", kUsageStart},
    {"ShortHelp", "-h", 0, kUsageStart, ""},
    {"Help", "--help", 0, kUsageStart, ""},
    {"UnknownDoubleDashWord", "--colour", 2, "", "tallymo: unknown word --colour\nUsage: "},
    {"LocalWithoutATerminal", "LOCAL", 2, "", "tallymo LOCAL needs a terminal\n"},
    {"LocalAfterAPathWithoutATerminal", "tallymo.cfg LOCAL", 2, "",
     "tallymo LOCAL needs a terminal\n"},
};

class UsageWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(UsageWordsTest, AnswerAtOnceAndLeaveNoErrorLog) {
  const WordsCase& c = GetParam();
  WordsAnswer answer = RunInDoorDirectory(c.words);
  EXPECT_EQ(answer.exitCode, c.exitCode);
  EXPECT_EQ(answer.output.rfind(c.output, 0), 0u) << answer.output;
  EXPECT_EQ(answer.errors.rfind(c.errors, 0), 0u) << answer.errors;
  if (std::string(c.errors).empty()) {
    EXPECT_EQ(answer.errors, "");
  }
  if (std::string(c.output).empty()) {
    EXPECT_EQ(answer.output, "");
  }
  EXPECT_FALSE(answer.errorLog);
}

INSTANTIATE_TEST_SUITE_P(Words, UsageWordsTest, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A first word without "-" is still the configuration file: a missing one is the error
// trap's, as before.
TEST(CommandWordsTest, FirstWordWithoutDashIsTheConfigurationFile) {
  WordsAnswer answer = RunInDoorDirectory("missing.cfg -H0");
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_NE(answer.errors.find("configuration file missing.cfg: not found"), std::string::npos)
      << answer.errors;
  EXPECT_TRUE(answer.errorLog);
}

// Only as the first word: after the configuration path it is one more door word, and the
// door runs as the BBS asked.
TEST_F(E2eTest, VersionAfterTheConfigurationPathStartsTheDoor) {
  std::string config = AddCaller(dir, caller);
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kStdio);
  launch.args.push_back("--version");
  DoorProcess door(launch);
  ASSERT_EQ(Expect(door, "RIP question", kRipQuestion), "") << door.ErrorOutput();
  EXPECT_EQ(door.Received().find(kTallymoVersion), std::string::npos);
  ASSERT_TRUE(door.Send("Q"));
  EXPECT_EQ(door.WaitExit(10), 0) << door.ErrorOutput();
}

// The sysop's status row shows the title with " v" and the major.minor of the version.
TEST_F(E2eTest, StatusRowShowsTheShortVersion) {
  DoorLaunch launch;
  launch.binary = TALLYMO_BINARY;
  launch.workDir = dir.Path();
  launch.args = {"LOCAL"};
  launch.link = CallerLink::kSysopTerminal;
  DoorProcess door(launch);
  ASSERT_TRUE(door.WaitFor("Logon Name (Real Name): ", 10)) << Printable(door.Received());
  ASSERT_TRUE(door.Send("john smith\r"));
  std::string title = std::string("Tallymo! v") + kTallymoShortVersion;
  EXPECT_TRUE(door.WaitFor(title, 10)) << Printable(door.Received());
  ASSERT_TRUE(door.WaitFor("C=CONTINUE Q=QUIT", 10)) << Printable(door.Received());
  ASSERT_TRUE(door.Send("q"));
  EXPECT_EQ(door.WaitExit(10), 0) << door.ErrorOutput();
}

}  // namespace
