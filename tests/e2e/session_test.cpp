// The door's session from the outside: started by a BBS on each kind of caller link, asked
// its first question, left by the caller or dropped by the line, and failing on a missing
// drop file.
#include <chrono>
#include <csignal>
#include <regex>

#include "tests/e2e/e2e_fixture.h"

namespace {

struct LinkCase {
  const char* name;
  CallerLink link;
};

constexpr LinkCase kLinks[] = {
    {"TelnetSocket", CallerLink::kTelnetSocket},
    {"RawSocket", CallerLink::kRawSocket},
    {"Stdio", CallerLink::kStdio},
    {"StdioTerminal", CallerLink::kStdioTerminal},
};

void PrintTo(const LinkCase& link, std::ostream* out) {
  *out << link.name;
}

class LinkTest : public E2eTest, public ::testing::WithParamInterface<LinkCase> {};

std::string Last(const std::vector<std::string>& texts) {
  return texts.empty() ? "(nothing)" : texts.back();
}

TEST_P(LinkTest, QuitAtRipQuestionLeavesSilentlyAndHandsDoorSysBack) {
  auto door = Start(GetParam().link);
  ASSERT_EQ(Expect(*door, "RIP question", "C=CONTINUE Q=QUIT"), "") << door->ErrorOutput();
  EXPECT_EQ(Last(TextsAt(door->Received(), 1, 1)), "Loading.....");
  EXPECT_EQ(Last(TextsAt(door->Received(), 3, 1)), kRipQuestion);
  EXPECT_EQ(Last(TextsAt(door->Received(), 4, 1)),
            "package!! Do you wish to continue? C=CONTINUE Q=QUIT");

  door->Consume();
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  EXPECT_EQ(door->Unread().find("Thank you for using"), std::string_view::npos)
      << Printable(door->Unread());
  EXPECT_EQ(DoorSysProblem(dir.Read("DOOR.SYS"), caller), "");
  // The logon is logged only once the caller goes on past the question.
  EXPECT_EQ(dir.Read("tallymo.log").find(Upper(caller.name)), std::string::npos);
}

TEST_P(LinkTest, CallerKeysReachThePromptAndHangUpEndsTheDoorAtOnce) {
  auto door = Start(GetParam().link);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  door->Consume();
  ASSERT_TRUE(door->Send("c"));  // lower case works like C
  ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "") << door->ErrorOutput();
  EXPECT_NE(dir.Read("tallymo.log").find(Upper(caller.name) + " enter the game on "),
            std::string::npos);

  auto dropped = std::chrono::steady_clock::now();
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - dropped).count();
  EXPECT_LT(seconds, 2.0) << "the hang-up was noticed late";
  EXPECT_EQ(DoorSysProblem(dir.Read("DOOR.SYS"), caller), "");
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A BBS ending the door with SIGTERM gets the caller's drop file back, as on a hang-up.
TEST_F(E2eTest, TerminateSignalHandsTheDropFileBack) {
  auto door = Start(CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_EQ(kill(door->Pid(), SIGTERM), 0);
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  EXPECT_EQ(DoorSysProblem(dir.Read("DOOR.SYS"), caller), "");
}

// `tallymo LOCAL` in the sysop's terminal: the screen is drawn there and its keys are read.
TEST_F(E2eTest, LocalTestSessionRunsOnTheSysopsTerminal) {
  DoorLaunch launch;
  launch.binary = TALLYMO_BINARY;
  launch.workDir = dir.Path();
  launch.args = {"LOCAL"};
  launch.link = CallerLink::kSysopTerminal;
  DoorProcess door(launch);
  ASSERT_TRUE(door.WaitFor("Logon Name (Real Name): ", 10)) << Printable(door.Received());
  ASSERT_TRUE(door.Send("  john smith \r"));
  ASSERT_TRUE(door.WaitFor("C=CONTINUE Q=QUIT", 10)) << Printable(door.Received());
  ASSERT_TRUE(door.Send("c"));
  ASSERT_TRUE(door.WaitUntil([this](std::string_view) { return dir.Exists("tallymo.log"); }, 10));
  ASSERT_TRUE(door.Send("x"));
  ASSERT_TRUE(door.WaitFor("Description", 10)) << Printable(door.Received());
  ASSERT_TRUE(door.Send("q"));
  EXPECT_EQ(door.WaitExit(10), 0) << door.ErrorOutput();
  EXPECT_NE(dir.Read("tallymo.log").find("JOHN SMITH enter the game on "), std::string::npos);
}

TEST_F(E2eTest, StdioTerminalIsRawForTheSessionAndRestoredAtExit) {
  auto door = Start(CallerLink::kStdioTerminal);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  door->Consume();
  size_t answerAt = door->Received().size();
  // A terminal in its normal mode would echo the keys, make Ctrl-C a signal and turn every
  // line end the door sends into CR CR LF, so the title screen would not arrive as sent.
  ASSERT_TRUE(
      door->Send("\x03"
                 "c"));
  ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "") << door->ErrorOutput();
  std::string answer = door->Received().substr(answerAt);
  EXPECT_NE(answer.front(), 'c') << "the key was echoed: " << Printable(answer, 60);
  EXPECT_EQ(answer.find("^C"), std::string::npos) << Printable(answer, 60);

  door->Consume();
  ASSERT_TRUE(door->Send(" "));
  ASSERT_EQ(ExpectMenu(*door, files, {}), "");
  door->Consume();
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(Expect(*door, "farewell", "Thank you for using "), "");
  ASSERT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  termios after{};
  ASSERT_TRUE(door->TerminalModes(after));
  const termios& before = door->StartModes();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(E2eTest, TelnetCommandsFromTheCallerNeverActAsKeys) {
  auto door = Start(CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  door->Consume();
  // A Q inside an option negotiation and inside a subnegotiation would quit if it got
  // through; then CR NUL, which a telnet client sends for Enter.
  ASSERT_TRUE(door->SendRaw(std::string("\xff\xfbQ\xff\xfa\x18Q\xff\xf0\r\0", 11)));
  ASSERT_TRUE(door->Send("C"));
  EXPECT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "") << door->ErrorOutput();
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
}

TEST_F(E2eTest, MissingDropFileIsLoggedAndNothingReachesTheCaller) {
  std::string config = AddCaller(dir, caller);
  dir.Remove("DOOR.SYS");
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  // The door shows its error screens to the sysop for a few seconds first.
  EXPECT_EQ(door->WaitExit(20), 0) << door->ErrorOutput();
  std::string log = dir.Read("VESTRL.ERR");
  EXPECT_TRUE(std::regex_match(
      log, std::regex("Vestrel: ERROR #  53  in Line 30  ON [0-9]{2}-[0-9]{2}-[0-9]{4} AT "
                      "[0-9]{2}:[0-9]{2}:[0-9]{2}\r\ntallymo: drop file [^\r\n]*/DOOR.SYS: not "
                      "found \\(error 53, File not found\\)\r\n")))
      << Printable(log);
  EXPECT_EQ(door->ReceivedRaw(), "");
  EXPECT_FALSE(dir.Exists("DOOR.SYS"));
}

}  // namespace
