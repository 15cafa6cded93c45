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

// Runs tallymo with `words`, standard input empty, and collects its standard output.
Answer RunTallymo(const std::string& words) {
  Answer answer;
  std::string command = std::string(TALLYMO_BINARY) + " " + words + " </dev/null 2>&1";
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
