// The kernel's faults tried on the real binary as a demanding sysop would: drop files that
// look local under a link word, every stop signal, a caller's terminal keys at the menu, a
// door directory that cannot be written, one configuration file for two nodes, and a
// missing drop file on a host that shows the sysop no screen.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "tests/e2e/e2e_fixture.h"

namespace {

// DOOR.SYS with bare LF line ends: the door reads them and writes CR LF back, so a CR LF
// file after the run shows that the drop file was written back.
void WriteLfDoorSys(const DoorDirectory& dir, const Caller& caller, const std::string& lineOne) {
  std::vector<std::string> lines = DoorSysLines(caller);
  lines[0] = lineOne;
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  dir.Write((caller.nodeDir.empty() ? "" : caller.nodeDir + "/") + "DOOR.SYS", text);
}

// DoorSysProblem with line 1 taken as the standard one (the door hands back its own port).
std::string WrittenBackProblem(const std::string& written, const Caller& caller) {
  std::vector<std::string> lines = SplitLines(written);
  if (!lines.empty()) lines[0] = "COM1:";
  return written.find("\r\n") == std::string::npos ? "not written back"
                                                   : DoorSysProblem(CrLfText(lines), caller);
}

struct LocalLookingCase {
  const char* name;
  const char* lineOne;
};

class LocalLookingDropFileTest : public E2eTest,
                                 public ::testing::WithParamInterface<LocalLookingCase> {};

// A -H caller is a caller, whatever port the drop file names: he gets the door and his
// hang-up ends it at once.
TEST_P(LocalLookingDropFileTest, CallerOnTheSocketIsServedAndHisHangUpNoticed) {
  std::string config = AddCaller(dir, caller);
  WriteLfDoorSys(dir, caller, GetParam().lineOne);
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  auto dropped = std::chrono::steady_clock::now();
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - dropped).count();
  EXPECT_LT(seconds, 2.0) << "the hang-up was noticed late";
  EXPECT_EQ(WrittenBackProblem(dir.Read("DOOR.SYS"), caller), "");
}

INSTANTIATE_TEST_SUITE_P(Ports, LocalLookingDropFileTest,
                         ::testing::Values(LocalLookingCase{"ComZero", "COM0:"},
                                           LocalLookingCase{"PortAbove15", "COM16:"},
                                           LocalLookingCase{"ByteOrderMark",
                                                            "\xEF\xBB\xBF"
                                                            "COM1:"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SignalCase {
  const char* name;
  int signo;
};

constexpr SignalCase kSignals[] = {
    {"Interrupt", SIGINT}, {"Quit", SIGQUIT}, {"Terminate", SIGTERM}, {"HangUp", SIGHUP}};

class StopSignalTest : public E2eTest, public ::testing::WithParamInterface<SignalCase> {};

// With a caller's session standing, each stop signal leaves the way a lost carrier does.
TEST_P(StopSignalTest, WithACallerHandsTheDropFileBack) {
  std::string config = AddCaller(dir, caller);
  WriteLfDoorSys(dir, caller, "COM1:");
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_EQ(kill(door->Pid(), GetParam().signo), 0);
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  EXPECT_EQ(WrittenBackProblem(dir.Read("DOOR.SYS"), caller), "");
}

// The LOCAL test session has no drop file: the signal ends it with the sysop's terminal
// given back as it was.
TEST_P(StopSignalTest, InALocalRunRestoresTheTerminal) {
  DoorLaunch launch;
  launch.binary = TALLYMO_BINARY;
  launch.workDir = dir.Path();
  launch.args = {"LOCAL"};
  launch.link = CallerLink::kSysopTerminal;
  DoorProcess door(launch);
  ASSERT_TRUE(door.WaitFor("Logon Name (Real Name): ", 10)) << Printable(door.Received());
  ASSERT_EQ(kill(door.Pid(), GetParam().signo), 0);
  EXPECT_EQ(door.WaitExit(10), 0) << door.ErrorOutput();
  EXPECT_NE(door.Unread().find("\x1b[?1049l"), std::string_view::npos)
      << "the terminal's own screen is not back: " << Printable(door.Unread());
  termios after{};
  ASSERT_TRUE(door.TerminalModes(after));
  EXPECT_EQ(after.c_lflag, door.StartModes().c_lflag);
  EXPECT_EQ(after.c_iflag, door.StartModes().c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// F2, Up and Left of a VT100 caller would read as Q, A (picture 1) and D (picture 4).
TEST_F(E2eTest, CallersTerminalKeysDoNothingAtTheMenu) {
  auto door = Start(CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send("C"));
  ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send(" "));
  ASSERT_EQ(ExpectMenu(*door, files, {}), "");
  door->Consume();
  ASSERT_TRUE(
      door->Send("\x1bOQ\x1b[A\x1b[D"
                 "R"));  // R draws the menu again: the keys before it did nothing
  ASSERT_EQ(ExpectMenu(*door, files, {}), "") << Printable(door->Unread());
  std::string_view answer = door->Unread();
  EXPECT_EQ(answer.find("Thank you for using"), std::string_view::npos);
  EXPECT_EQ(answer.find(files.Wire("vote4.rip")), std::string_view::npos) << "a picture was shown";
  size_t menu = answer.find(files.Wire("vote2.rip"));
  EXPECT_EQ(answer.find(files.Wire("vote2.rip"), menu + 1), std::string_view::npos)
      << "the menu was drawn more than once";
  door->Consume();
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(Expect(*door, "farewell", "Thank you for using "), "");
  EXPECT_EQ(door->WaitExit(10), 0);
}

// Makes a directory or a file unwritable for the door: a read-only bind mount in a mount
// namespace of this test process when it runs as root (root writes through mode bits),
// else mode 555.
class ReadOnlyDirectory {
 public:
  explicit ReadOnlyDirectory(const std::string& path) : path_(path) {
    if (geteuid() != 0) {
      ok_ = chmod(path.c_str(), 0555) == 0;
      return;
    }
    mounted_ = unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    ok_ = mounted_ &&
          mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyDirectory() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (geteuid() != 0) chmod(path_.c_str(), 0700);
  }
  bool Ok() const { return ok_; }

 private:
  std::string path_;
  bool mounted_ = false, ok_ = false;
};

// Neither the drop file nor VESTRL.ERR can be written: the error line reaches the sysop on
// standard error instead of vanishing.
TEST_F(E2eTest, ReadOnlyDoorDirectoryReportsTheErrorOnStandardError) {
  std::string config = AddCaller(dir, caller);
  ReadOnlyDirectory readOnly(dir.Path());
  if (!readOnly.Ok()) GTEST_SKIP() << "cannot make a read-only directory here";
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send("Q"));  // leaving writes the drop file back: that fails
  EXPECT_EQ(door->WaitExit(20), 0) << door->ErrorOutput();
  EXPECT_TRUE(std::regex_search(
      door->ErrorOutput(),
      std::regex("tallymo: Vestrel: ERROR # +[0-9]+  in Line 30  ON [0-9]{2}-[0-9]{2}-[0-9]{4} "
                 "AT [0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
      << door->ErrorOutput();
  EXPECT_FALSE(dir.Exists("VESTRL.ERR"));
}

// One configuration file for every node: -N fills line 1's %NODE%, or a -D path names the
// node's drop file itself; each caller is served from his own DOOR.SYS.
TEST_F(E2eTest, TwoNodesWithOneConfigurationReadTheirOwnDropFiles) {
  Caller first, second;
  first.name = "FIRST CALLER";
  first.nodeDir = "node1";
  first.node = 1;
  second.name = "SECOND CALLER";
  second.nodeDir = "node2";
  second.node = 2;
  ASSERT_EQ(mkdir(dir.PathOf("node1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.PathOf("node2").c_str(), 0755), 0);
  WriteLfDoorSys(dir, first, "COM1:");
  WriteLfDoorSys(dir, second, "COM1:");
  dir.Write("tallymo.cfg",
            CrLfText({dir.PathOf("node%NODE%/DOOR.SYS"), "Tallymo Test BBS", "Sam", "Sysop"}));
  DoorLaunch one = DoorLaunchFor(TALLYMO_BINARY, dir, "tallymo.cfg", CallerLink::kTelnetSocket);
  one.args.push_back("-N1");
  DoorLaunch two = one;
  two.args = {"tallymo.cfg", "-D" + dir.PathOf("node%node%/door.sys"), "-N2"};
  DoorProcess doorOne(one), doorTwo(two);
  for (DoorProcess* door : {&doorOne, &doorTwo}) {
    ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
    ASSERT_TRUE(door->Send("C"));
    ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "") << door->ErrorOutput();
  }
  std::string log = dir.Read("tallymo.log");
  EXPECT_NE(log.find("FIRST CALLER enter the game on "), std::string::npos) << log;
  EXPECT_NE(log.find("SECOND CALLER enter the game on "), std::string::npos) << log;
  doorOne.HangUp();
  doorTwo.HangUp();
  EXPECT_EQ(doorOne.WaitExit(10), 0);
  EXPECT_EQ(doorTwo.WaitExit(10), 0);
  EXPECT_EQ(WrittenBackProblem(dir.Read("node1/DOOR.SYS"), first), "");
  EXPECT_EQ(WrittenBackProblem(dir.Read("node2/DOOR.SYS"), second), "");
}

// A host that shows the sysop no screen and starts the door in the wrong directory: the
// diagnostic names the drop file tried and where the poll's files are.
TEST_F(E2eTest, MissingDropFileIsNamedOnStandardError) {
  std::string config = AddCaller(dir, caller);
  dir.Remove("DOOR.SYS");
  DoorDirectory elsewhere{TALLYMO_SOURCE_DIR "/door"};
  for (const char* name : {"sysop.cfg", "votes.dat", "voters.dat"}) elsewhere.Remove(name);
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kTelnetSocket);
  launch.workDir = elsewhere.Path();
  DoorProcess door(launch);
  EXPECT_EQ(door.WaitExit(20), 0) << door.ErrorOutput();
  EXPECT_NE(door.ErrorOutput().find("tallymo: drop file " + DoorSysPath(dir, caller) +
                                    ": not found (error 53, File not found); the current "
                                    "directory holds none of the poll's files, but the "
                                    "configuration file's directory " +
                                    dir.Path() + "/ does: start the door there\n"),
            std::string::npos)
      << door.ErrorOutput();
  EXPECT_TRUE(elsewhere.Exists("VESTRL.ERR"));  // the log line stays as it is
}

// How far the caller goes before the door stops on its fault.
enum class Reach { kStart, kRipAnswer, kVote };

struct PollFileFaultCase {
  const char* name;
  Reach reach;
  const char* diagnostic;  // standard error's line without "tallymo: "
  const char* logLine;     // VESTRL.ERR's line up to the date
};

class PollFileFaultTest : public E2eTest,
                          public ::testing::WithParamInterface<PollFileFaultCase> {};

// A door stopped by a poll file tells the sysop which file and why, beside the VESTRL.ERR
// line it always wrote.
TEST_P(PollFileFaultTest, NamesTheFileOnStandardError) {
  const PollFileFaultCase& c = GetParam();
  std::string config = AddCaller(dir, caller);
  std::unique_ptr<ReadOnlyDirectory> readOnly;
  if (c.reach == Reach::kRipAnswer) dir.Write("votes.dat", "0\r\n");
  if (c.reach == Reach::kVote) {
    readOnly = std::make_unique<ReadOnlyDirectory>(dir.PathOf("voters.dat"));
    if (!readOnly->Ok()) GTEST_SKIP() << "cannot make a read-only file here";
  }
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  if (c.reach != Reach::kStart) {
    ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
    ASSERT_TRUE(door->Send("C"));
  }
  if (c.reach == Reach::kVote) {
    ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "") << door->ErrorOutput();
    ASSERT_TRUE(door->Send(" "));
    ASSERT_EQ(Expect(*door, "menu", files.Wire("vote2.rip")), "") << door->ErrorOutput();
    ASSERT_TRUE(door->Send("V"));
    ASSERT_EQ(Expect(*door, "ballot", files.Wire("vote5.rip")), "") << door->ErrorOutput();
    ASSERT_TRUE(door->Send("1"));
  }
  EXPECT_EQ(door->WaitExit(20), 0) << door->ErrorOutput();
  EXPECT_NE(door->ErrorOutput().find(std::string("tallymo: ") + c.diagnostic + "\n"),
            std::string::npos)
      << door->ErrorOutput();
  EXPECT_EQ(dir.Read("VESTRL.ERR").rfind(c.logLine, 0), 0u) << dir.Read("VESTRL.ERR");
}

INSTANTIATE_TEST_SUITE_P(
    Files, PollFileFaultTest,
    ::testing::Values(
        PollFileFaultCase{"ShortTallies", Reach::kRipAnswer,
                          "file votes.dat: ends before the lines the door needs (error 62, "
                          "Input Past End)",
                          "Vestrel: ERROR #  62  in Line 0  ON "},
        PollFileFaultCase{"VoterListNotWritable", Reach::kVote,
                          "file voters.dat: permission denied (error 70, Permission denied)",
                          "Vestrel: ERROR #  70  in Line 0  ON "}),
    [](const auto& info) { return std::string(info.param.name); });

// Started by the host in a folder without the poll's files: the line names the file and
// the door directory, and the folder keeps nothing of the run but VESTRL.ERR.
TEST_F(E2eTest, WrongDirectoryIsNamedAndLeftAsItWas) {
  std::string config = AddCaller(dir, caller);
  char pattern[] = "/tmp/tallymo-wrongdir-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string elsewhere = pattern;
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kTelnetSocket);
  launch.workDir = elsewhere;
  DoorProcess door(launch);
  EXPECT_EQ(door.WaitExit(20), 0) << door.ErrorOutput();
  EXPECT_NE(door.ErrorOutput().find("tallymo: file ldisplay.dat: not found (error 53, File not "
                                    "found); the current directory holds none of the poll's "
                                    "files, but the configuration file's directory " +
                                    dir.Path() + "/ does: start the door there\n"),
            std::string::npos)
      << door.ErrorOutput();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"VESTRL.ERR"});
  std::ifstream log(elsewhere + "/VESTRL.ERR");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line.rfind("Vestrel: ERROR #  53  in Line 0  ON ", 0), 0u) << line;
  std::filesystem::remove_all(elsewhere);
}

}  // namespace
