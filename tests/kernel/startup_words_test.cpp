// Start-up with the words of this host: -D/-N naming each node's drop file, link words
// that put a caller on the line whatever the drop file says, byte-order marks, and the
// sysop's diagnostics when a start-up file fails.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dropfile/dropfile.h"
#include "kernel/kernel.h"
#include "session/session.h"
#include "tests/support/door_test.h"

namespace {

// A DOOR.SYS of 52 lines for `name` with line 1 `port` and line 2 `speed`.
std::string DoorSys(const std::string& port, const std::string& name,
                    const std::string& speed = "2400") {
  // Index n holds line n + 1. The name comes second and the speed last, with a default, and since
  // the parameters are all strings the compiler will not notice a swapped pair.
  std::vector<std::string> lines(52);
  lines[0] = port;
  lines[1] = speed;
  lines[9] = name;
  lines[18] = "60";
  lines[20] = "24";
  lines[43] = "14:00";
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string Config(const std::string& dropPath) {
  return Lines({dropPath, "Harbour Lights", "Ada", "Byron"});
}

struct WordsCase {
  const char* name;
  std::vector<std::string> words;
  std::string dropFile;  // kernel.dropFileArgument
  std::string node;      // kernel.nodeArgument
};

class DropFileWordsTest : public DoorTest, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(DropFileWordsTest, ReadsDropFileAndNodeWords) {
  // Only the option scan runs here, so none of the paths in the cases has to exist.
  SetCommandLine(GetParam().words);
  ApplyCommandLineOptions();
  EXPECT_EQ(kernel.dropFileArgument, GetParam().dropFile);
  EXPECT_EQ(kernel.nodeArgument, GetParam().node);
}

// A node number must consist of digits alone, and one of ten digits is refused. A refused or empty
// word leaves its field empty, while a repeated one overwrites the earlier value, so -N1 -N2 gives
// 2. The first word is always taken as the configuration path, which is why a -D in that place
// sets nothing.
INSTANTIATE_TEST_SUITE_P(
    Words, DropFileWordsTest,
    ::testing::Values(
        WordsCase{
            "OwnCaseKept", {"t.cfg", "-D/bbs/Node2/Door.Sys", "-N2"}, "/bbs/Node2/Door.Sys", "2"},
        WordsCase{"LowerCaseLetters", {"t.cfg", "-d/x/DOOR.SYS", "-n17"}, "/x/DOOR.SYS", "17"},
        WordsCase{"EmptyWordsIgnored", {"t.cfg", "-D", "-N"}, "", ""},
        WordsCase{"NodeMustBeDigits", {"t.cfg", "-N2a", "-N-1"}, "", ""},
        WordsCase{"NodeOfTenDigitsIgnored", {"t.cfg", "-N1234567890"}, "", ""},
        WordsCase{"LastWordWins", {"t.cfg", "-Da.sys", "-Db.sys", "-N1", "-N2"}, "b.sys", "2"},
        WordsCase{"ConfigurationPathIsNoWord", {"-D/x/DOOR.SYS"}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A -D path is never read for the old "/" items or LOCAL.
TEST_F(DoorTest, DropFilePathHoldsNoOptions) {
  SetCommandLine({"t.cfg", "-D/FD/LOCAL/*7/DOOR.SYS"});
  ApplyCommandLineOptions();
  EXPECT_FALSE(kernel.localCommand);
  EXPECT_EQ(kernel.fossilMode, 0);
  EXPECT_EQ(kernel.comIrq, 0);
}

class StartupWordsTest : public DoorTest {
 protected:
  // Runs the start inside RunDoorProgram, so the same helper serves starts that succeed and starts
  // that end the door; the test then reads session, fake and the log.
  void Start(std::vector<std::string> words) {
    SetCommandLine(words);
    RunDoorProgram([] { StartDoor(); });
  }
  // ASSERT_EQ compiles only in a function that returns void. mkdir also fails for a folder that
  // exists already, so a test can make each name just once.
  void MakeFolder(const std::string& name) { ASSERT_EQ(mkdir(name.c_str(), 0755), 0); }
};

// One configuration file for every node: each run reads its own node's drop file.
TEST_F(StartupWordsTest, NodeWordFillsLineOne) {
  // With -N2 the marker turns this into node2/DOOR.SYS. Both nodes have a drop file with a
  // different caller, so reading the wrong one would show in userName.
  WriteFile("tallymo.cfg", Config("node%NODE%/DOOR.SYS"));
  MakeFolder("node1");
  MakeFolder("node2");
  WriteFile("node1/DOOR.SYS", DoorSys("COM1:", "FIRST CALLER"));
  WriteFile("node2/DOOR.SYS", DoorSys("COM1:", "SECOND CALLER"));
  Start({"tallymo.cfg", "-N2"});
  EXPECT_EQ(session.userName, "SECOND CALLER");
  // The session keeps two forms of the path. The folder on disk is node2, as in the written form;
  // the upper-cased form would not match it where file names are case-sensitive.
  EXPECT_EQ(session.dropFilePath, "NODE2/DOOR.SYS");
  EXPECT_EQ(session.dropFilePathAsWritten, "node2/DOOR.SYS");
}

TEST_F(StartupWordsTest, DropFileWordReplacesLineOneInItsOwnCase) {
  WriteFile("tallymo.cfg", Config("elsewhere/DOOR.SYS"));
  MakeFolder("Node7");
  WriteFile("Node7/door.sys", DoorSys("COM1:", "SEVENTH CALLER"));
  // The -D path replaces line one altogether, so elsewhere/DOOR.SYS need not exist. Its marker is
  // filled from -N7 although that word comes later, so expansion has to wait until the words have
  // been read: Node%node%/door.sys becomes Node7/door.sys.
  Start({"tallymo.cfg", "-DNode%node%/door.sys", "-N7"});
  EXPECT_EQ(session.userName, "SEVENTH CALLER");
  EXPECT_EQ(session.dropFileType, kDoorSys);
  EXPECT_EQ(session.dropFilePath, "NODE7/DOOR.SYS");
  EXPECT_EQ(session.dropFilePathAsWritten, "Node7/door.sys");
  EXPECT_TRUE(fake.diagnostics.empty());
}

TEST_F(StartupWordsTest, NodeMarkerWithoutNodeWordIsTheConfigurationError) {
  WriteFile("tallymo.cfg", Config("node%NODE%/DOOR.SYS"));
  Start({"tallymo.cfg"});
  EXPECT_EQ(fake.Screen().RowText(2),
            "Configuration error!  You must specify the path to one of the following:");
  EXPECT_EQ(
      fake.diagnostics,
      std::vector<std::string>{"drop file node%NODE%/DOOR.SYS: %NODE% needs the node word -N<n>"});
  // The log holds the diagnostic alone, with no "Vestrel: ERROR" line: an unresolved marker is
  // reported as a configuration error before a file is opened.
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            "tallymo: drop file node%NODE%/DOOR.SYS: %NODE% needs the node word -N<n>\r\n");
  EXPECT_EQ(session.dropFileType, kNoDropFile);
}

TEST_F(StartupWordsTest, ByteOrderMarksAreSkipped) {
  // EF BB BF is the UTF-8 byte-order mark. Left in place it would become part of the first line,
  // which is the drop-file path in one file and the port in the other; port 2 below shows that
  // both were read without it.
  WriteFile("tallymo.cfg", "\xEF\xBB\xBF" + Config("door.sys"));
  WriteFile("DOOR.SYS", "\xEF\xBB\xBF" + DoorSys("COM2:", "MARKED CALLER"));
  Start({"tallymo.cfg"});
  EXPECT_EQ(session.dropFilePath, "DOOR.SYS");
  EXPECT_EQ(session.comPort, 2);
  EXPECT_FALSE(session.localMode);
  EXPECT_EQ(fake.opens, 1);
}

struct LinkWordCase {
  const char* name;
  const char* port;   // DOOR.SYS line 1
  const char* speed;  // DOOR.SYS line 2 ("LOCAL" makes a drop-file local session)
  const char* word;   // "socket": -H<a socket>; "closed": -H<a number not open>; else as is
  // The expected session.localMode, from which the test also derives the number of opens and
  // whether the carrier trap is armed.
  int localMode;
  // True where the -H900 message is expected; otherwise the sysop must be told nothing.
  bool diagnostic;
};

class LinkWordTest : public StartupWordsTest, public ::testing::WithParamInterface<LinkWordCase> {
 protected:
  // A real socket pair is needed because start-up tells a socket descriptor from other numbers.
  // The base class is set up first and torn down last, so the sockets live inside its lifetime.
  void SetUp() override {
    StartupWordsTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
  }
  void TearDown() override {
    close(sockets_[0]);
    close(sockets_[1]);
    StartupWordsTest::TearDown();
  }
  // The case table cannot hold the socket's number, which is known only once SetUp has run, so the
  // table names it and this turns the name into the -H word.
  std::string Word(const std::string& word) const {
    if (word == "socket") return "-H" + std::to_string(sockets_[0]);
    if (word == "closed") return "-H900";
    return word;
  }

 private:
  int sockets_[2] = {-1, -1};
};

// A link word puts a caller on the line whatever port or local marker the drop file has;
// a -H that names no socket leaves that to the drop file.
TEST_P(LinkWordTest, DecidesWhetherACallerIsOnTheLine) {
  const LinkWordCase& c = GetParam();
  WriteFile("tallymo.cfg", Config("DOOR.SYS"));
  WriteFile("DOOR.SYS", DoorSys(c.port, "JOHN SMITH", c.speed));
  Start({"tallymo.cfg", Word(c.word)});
  EXPECT_EQ(session.localMode, c.localMode);
  // A caller on the line means exactly one open and an armed trap; a local session means neither.
  EXPECT_EQ(fake.opens, c.localMode == 0 ? 1 : 0);
  EXPECT_EQ(kernel.carrierTrapArmed, c.localMode == 0);
  if (c.localMode == 1) {
    EXPECT_EQ(fake.link.kind, LinkKind::kNone);
  }
  std::vector<std::string> expected;
  if (c.diagnostic)
    expected = {"-H900: descriptor 900 is no socket; the drop file names a remote caller"};
  // The whole list is compared, so an empty one also proves that no message was given.
  EXPECT_EQ(fake.diagnostics, expected);
}

// -H900 leaves the decision to the drop file: COM0: gives a silent local session, while COM1:
// gives a remote one plus the diagnostic. /FD is no link word, so with COM0: the session stays
// local.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkWordTest,
    ::testing::Values(LinkWordCase{"SocketWithComZero", "COM0:", "2400", "socket", 0, false},
                      LinkWordCase{"SocketWithPortAbove15", "COM16:", "2400", "socket", 0, false},
                      LinkWordCase{"SocketWithLocalSpeed", "COM1:", "LOCAL", "socket", 0, false},
                      LinkWordCase{"StdioWithComZero", "COM0:", "2400", "-STDIO", 0, false},
                      LinkWordCase{"NoSocketLocalDropFile", "COM0:", "2400", "closed", 1, false},
                      LinkWordCase{"NoSocketRemoteDropFile", "COM1:", "2400", "closed", 0, true},
                      LinkWordCase{"SerialComZeroStaysLocal", "COM0:", "2400", "/FD", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupWordsTest, LocalWordStillMakesALinkRunLocal) {
  // LOCAL as the first word beats -STDIO, whereas a local marker in the drop file gives way to a
  // link word.
  Start({"LOCAL", "-STDIO"});
  EXPECT_TRUE(session.localMode);
  EXPECT_EQ(fake.opens, 0);
}

struct FailureCase {
  const char* name;
  std::vector<std::string> words;
  const char* diagnostic;
};

class StartupFailureTest : public StartupWordsTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Beside the log line, the sysop reads what failed and the path that was tried.
TEST_P(StartupFailureTest, NamesWhatFailedAndThePathTried) {
  // The same files are laid out for each case and the words pick one. A relative drop-file path is
  // tried from the current directory, not from doors/, so the first case reports node2/DOOR.SYS.
  MakeFolder("doors");
  WriteFile("doors/tallymo.cfg", Config("node%NODE%/DOOR.SYS"));
  WriteFile("doors/short.cfg", Lines({"DOOR.SYS", "BBS"}));
  WriteFile("doors/other.cfg", Config("/bbs/node2/CALLER.TXT"));
  WriteFile("doors/blank.cfg", Config(""));
  Start(GetParam().words);
  // Comparing the whole list also proves there is exactly one message. No hint about the directory
  // is added, because doors/ holds none of the poll's files here.
  EXPECT_EQ(fake.diagnostics, std::vector<std::string>{GetParam().diagnostic});
}

// Messages carry an error number only where reading a file failed. A blank line one or an unknown
// file name is refused by its text, so no number appears. In the second case the configuration's
// %NODE% does no harm without -N, because -D has replaced that line.
INSTANTIATE_TEST_SUITE_P(
    Files, StartupFailureTest,
    ::testing::Values(
        FailureCase{"MissingDropFile",
                    {"doors/tallymo.cfg", "-N2"},
                    "drop file node2/DOOR.SYS: not found (error 53, File not found)"},
        FailureCase{"MissingDropFileNamedByWord",
                    {"doors/tallymo.cfg", "-D/bbs/node2/DOOR.SYS"},
                    "drop file /bbs/node2/DOOR.SYS: not found (error 53, File not found)"},
        FailureCase{"MissingConfiguration",
                    {"doors/nothere.cfg"},
                    "configuration file doors/nothere.cfg: not found (error 53, File not found)"},
        FailureCase{"ShortConfiguration",
                    {"doors/short.cfg"},
                    "configuration file doors/short.cfg: ends before the lines the door needs "
                    "(error 62, Input Past End)"},
        FailureCase{"UnknownDropFileName",
                    {"doors/other.cfg"},
                    "drop file /bbs/node2/CALLER.TXT: the name is none of the drop-file formats "
                    "the door reads"},
        FailureCase{"NoDropFileLine",
                    {"doors/blank.cfg"},
                    "configuration file doors/blank.cfg: line 1 names no drop file (or use "
                    "-D<path>)"},
        FailureCase{
            "NoConfigurationNamed", {" "}, "no configuration file named on the command line"}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that starts the door in the wrong directory: the diagnostic says where the
// poll's files are.
TEST_F(StartupWordsTest, MissingDropFileNamesTheDoorDirectoryWhenRunElsewhere) {
  MakeFolder("doors");
  WriteFile("doors/tallymo.cfg", Config("/bbs/node2/DOOR.SYS"));
  // This file makes doors/ look like the poll's directory while the current one has no such file;
  // the hint needs both conditions.
  WriteFile("doors/votes.dat", "0\r\n");
  Start({"doors/tallymo.cfg"});
  EXPECT_EQ(fake.diagnostics,
            std::vector<std::string>{
                "drop file /bbs/node2/DOOR.SYS: not found (error 53, File not found); the "
                "current directory holds none of the poll's files, but the configuration "
                "file's directory doors/ does: start the door there"});
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            "Vestrel: ERROR #  53  in Line 30  ON 03-12-1996 AT 14:05:12\r\n" +
                ("tallymo: " + fake.diagnostics[0] + "\r\n"));

  // The fake keeps adding to this list, so the first run's message must go before the second
  // start.
  fake.diagnostics.clear();
  // Even an empty file is enough, so its presence counts and not its content; the same failure is
  // then reported without the hint.
  WriteFile("voters.dat", "");  // the current directory is a door directory after all
  Start({"doors/tallymo.cfg"});
  EXPECT_EQ(fake.diagnostics, std::vector<std::string>{"drop file /bbs/node2/DOOR.SYS: not found "
                                                       "(error 53, File not found)"});
}

}  // namespace
