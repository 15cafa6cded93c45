/*
 * Starts the door through StartDoor on a simulated host and checks what it leaves in session,
 * kernel, the screen and the log VESTRL.ERR. A test first writes the configuration file and, where
 * needed, the drop file, then sets the command line and only then starts the door, because
 * start-up reads them. Parameterized suites vary the link words, broken start files and the first
 * two lines of DOOR32.SYS. Starts that may end the door run inside ExpectExit or RunDoorProgram,
 * so that the test can go on to inspect the result.
 */
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dropfile/dropfile.h"
#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/support/door_test.h"

namespace {

// A DOOR.SYS of 52 lines for a caller on `port` at `speed`.
std::string DoorSys(const std::string& port, const std::string& speed, const std::string& name) {
  std::vector<std::string> lines(52);
  lines[0] = port;
  lines[1] = speed;
  lines[2] = "8";
  lines[3] = "3";
  lines[4] = "19200";
  lines[5] = "Y";
  lines[6] = lines[7] = lines[8] = "N";
  lines[9] = name;
  lines[14] = "100";
  lines[15] = "5";
  lines[16] = "03/10/96";
  lines[18] = "60";
  lines[19] = "GR";
  lines[20] = "24";
  lines[43] = "14:00";
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The blanks around the second line are deliberate: the BBS name must come back trimmed. Lines
// three and four are joined with a blank, giving "Ada Byron".
std::string Config(const std::string& dropPath) {
  return Lines({dropPath, "  Harbour Lights  ", "Ada", "Byron"});
}

class StartupTest : public DoorTest {
 protected:
  void StartRemote(std::vector<std::string> words, const std::string& speed = "2400") {
    WriteFile("tallymo.cfg", Config("door.sys"));
    WriteFile("DOOR.SYS", DoorSys("COM2:", speed, "JOHN SMITH"));
    SetCommandLine(words);
    StartDoor();
  }
};

// No file is written here: LOCAL has to build the whole session from fixed values and the clock.
TEST_F(StartupTest, LocalCommandBuildsTestSession) {
  SetCommandLine({"LOCAL"});
  StartDoor();
  EXPECT_EQ(session.userName, "SysOp");
  EXPECT_EQ(session.firstName, "SysOp");
  EXPECT_EQ(session.minutesLeft, 999);
  EXPECT_EQ(session.timesOn, 1);
  EXPECT_EQ(session.configBbsName, "Local");
  EXPECT_EQ(session.comPort, 1);
  EXPECT_EQ(session.nodeNumber, 1);
  EXPECT_TRUE(session.localMode);
  EXPECT_TRUE(session.localDisplay);
  EXPECT_EQ(session.logonTime, "14:05");
  // 14:05 as minutes since midnight: 14 * 60 + 5 = 845.
  EXPECT_EQ(session.logonMinute, 845);
  EXPECT_EQ(session.lastDateOn, "031296");
  EXPECT_EQ(session.connectSpeed, "LOCAL");
  EXPECT_EQ(session.portSpeed, "LOCAL");
  EXPECT_TRUE(session.graphicsTerminal);
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.dropFileType, kNoDropFile);
  EXPECT_EQ(session.doorStartMinute, 845);
  // Activity is counted in seconds of the day, so the clock's 14:05:09 gives 50709.
  EXPECT_EQ(kernel.lastActivitySecond, 14 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(fake.opens, 0);
  EXPECT_FALSE(kernel.carrierTrapArmed);
  EXPECT_NE(fake.Screen().RowText(24), "");  // the status rows are drawn
}

TEST_F(StartupTest, ConfigAndDoorSysStartRemoteCaller) {
  StartRemote({"tallymo.cfg"});
  EXPECT_EQ(session.dropFilePath, "DOOR.SYS");
  EXPECT_EQ(session.dropFilePathAsWritten, "door.sys");
  EXPECT_EQ(session.configBbsName, "Harbour Lights");
  EXPECT_EQ(session.configSysopName, "Ada Byron");
  EXPECT_EQ(session.dropFileType, kDoorSys);
  EXPECT_EQ(session.userName, "JOHN SMITH");
  EXPECT_EQ(session.firstName, "JOHN");
  EXPECT_FALSE(session.localMode);
  EXPECT_EQ(fake.opens, 1);
  EXPECT_EQ(fake.lastOpen.port, 2);
  EXPECT_FALSE(fake.lastOpen.fossil);
  EXPECT_EQ(fake.lastOpen.flowControl, 3);
  EXPECT_EQ(fake.link.kind, LinkKind::kSerial);
  EXPECT_TRUE(kernel.serialOpened);
  EXPECT_TRUE(kernel.carrierTrapArmed);
  const ScreenGrid& grid = fake.Screen().Grid();
  // The terminal's own cursor record must match the real screen once start-up has finished
  // drawing.
  EXPECT_EQ(terminal.cursorRow, grid.cursorRow);
  EXPECT_EQ(terminal.cursorColumn, grid.cursorColumn);
}

TEST_F(StartupTest, LocalDropFileNeverOpensLink) {
  StartRemote({"tallymo.cfg"}, "LOCAL");
  EXPECT_TRUE(session.localMode);
  EXPECT_EQ(fake.opens, 0);
  EXPECT_FALSE(kernel.serialOpened);
  EXPECT_FALSE(kernel.carrierTrapArmed);
}

TEST_F(StartupTest, FossilWithoutDriverShowsNoticeAndGoesOn) {
  // The failed driver is not fatal: the door shows the notice, waits five seconds and still arms
  // the carrier trap.
  fake.FailOpenAsFossil();
  StartRemote({"tallymo.cfg", "/FD"});
  EXPECT_TRUE(fake.lastOpen.fossil);
  EXPECT_EQ(kernel.fossilStatus, 0);
  // The notice has 30 characters and starts in column (80 - 30) / 2 = 25, which leaves 24 blanks
  // before it.
  EXPECT_EQ(fake.Screen().RowText(10), std::string(24, ' ') + "Fossil driver not initialized!");
  EXPECT_DOUBLE_EQ(fake.sleptSeconds, 5);
  EXPECT_TRUE(kernel.carrierTrapArmed);
}

TEST_F(StartupTest, FossilDriverPresentIsQuiet) {
  // The lower-case word must work like the /FD of the test above.
  StartRemote({"tallymo.cfg", "/fd"});
  EXPECT_EQ(kernel.fossilStatus, kFossilPresent);
  EXPECT_EQ(fake.sleptSeconds, 0);
}

// A command line and the link it must select. The descriptor is -1 where the words carry no
// number, as with the serial port and -STDIO.
struct LinkCase {
  const char* name;
  std::vector<std::string> words;
  LinkKind kind;
  int descriptor;
};

class StartupLinkTest : public StartupTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(StartupLinkTest, ChoosesLinkBeforeOpening) {
  StartRemote(GetParam().words);
  EXPECT_EQ(fake.link.kind, GetParam().kind);
  EXPECT_EQ(fake.link.descriptor, GetParam().descriptor);
  EXPECT_EQ(fake.lastOpen.port, 2);  // the drop file's port is still passed
  EXPECT_TRUE(fake.linkOpen);
}

// -RAW changes only the kind of link: with -H5 the descriptor stays 5 in both socket cases.
INSTANTIATE_TEST_SUITE_P(
    Links, StartupLinkTest,
    ::testing::Values(LinkCase{"Serial", {"tallymo.cfg"}, LinkKind::kSerial, -1},
                      LinkCase{"Telnet", {"tallymo.cfg", "-H5"}, LinkKind::kTelnetSocket, 5},
                      LinkCase{"Raw", {"tallymo.cfg", "-H5", "-RAW"}, LinkKind::kRawSocket, 5},
                      LinkCase{"Stdio", {"tallymo.cfg", "-STDIO"}, LinkKind::kStdio, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, NoConfigurationPathShowsBannerAndEnds) {
  // An empty command line and one made of blanks count as the same mistake. Both rounds share one
  // fake and one log, so the bell count, the slept time and VESTRL.ERR are reset first; otherwise
  // the second round would see the sums of both.
  for (std::vector<std::string> words : {std::vector<std::string>{}, {"   "}}) {
    SetCommandLine(words);
    fake.bells = 0;
    fake.sleptSeconds = 0;
    std::remove("VESTRL.ERR");
    ExpectExit([] { StartDoor(); });
    EXPECT_EQ(fake.Screen().RowText(20),
              std::string(19, ' ') + "No Configuration file has been specified!");
    EXPECT_EQ(fake.Screen().Grid().At(8, 20 + 1).character, '#');  // the banner's E
    EXPECT_EQ(fake.bells, 1);
    EXPECT_DOUBLE_EQ(fake.sleptSeconds, 3);
    EXPECT_EQ(ReadFile("VESTRL.ERR"),
              "tallymo: no configuration file named on the command line\r\n");
  }
}

TEST_F(StartupTest, ExpandsEnvironmentTokensOnce) {
  fake.SetEnv("PCBDRIVE", "C:");
  fake.SetEnv("PCBDIR", "\\pcb");
  // A token is replaced at its first place only: the first %PCBDIR% becomes \pcb and the second
  // stays as text. Values from the environment keep their case, while the configuration's own text
  // is upper-cased in dropFilePath.
  WriteFile("tallymo.cfg", Config("%PCBDRIVE%%PCBDIR%\\%PCBDIR%\\pcboard.sys"));
  SetCommandLine({"tallymo.cfg"});
  RunDoorProgram([] { StartDoor(); });  // there is no such PCBOARD.SYS
  // Both path fields are filled before the drop file is opened, so they can be checked although
  // the start fails.
  EXPECT_EQ(session.dropFilePath, "C:\\pcb\\%PCBDIR%\\PCBOARD.SYS");
  EXPECT_EQ(session.dropFilePathAsWritten, "C:\\pcb\\%PCBDIR%\\pcboard.sys");
}

TEST_F(StartupTest, ExpandedPathReachesDropFile) {
  fake.SetEnv("PCBDRIVE", ".");
  fake.SetEnv("PCBDIR", "/node1");
  mkdir("node1", 0755);
  WriteFile("node1/DOOR.SYS", DoorSys("COM1:", "9600", "MARY"));
  // The token %pcbdrive% is in lower case although the variable is not, so the name must match in
  // either case.
  WriteFile("TALLYMO.CFG", Config("%pcbdrive%%PCBDIR%/door.sys"));
  SetCommandLine({"tallymo.cfg"});  // found ignoring case
  StartDoor();
  EXPECT_EQ(session.dropFilePath, "./node1/DOOR.SYS");
  EXPECT_EQ(session.userName, "MARY");
  EXPECT_EQ(session.firstName, "");  // no blank in the name: left empty
}

TEST_F(StartupTest, KeepsConfigLinesFiveAndSix) {
  // Lines five and six are kept without their outer blanks, " COM3 " as "COM3"; line seven is
  // dropped.
  WriteFile("tallymo.cfg", Lines({"door.sys", "B", "C", "D", " COM3 ", "7", "extra"}));
  WriteFile("DOOR.SYS", DoorSys("COM2:", "2400", "JOHN SMITH"));
  SetCommandLine({"tallymo.cfg"});
  StartDoor();
  EXPECT_EQ(dropFileInput.configExtraLines, (std::vector<std::string>{"COM3", "7"}));
}

// Bad start files end in the error trap (or the format's own message), never in a crash.
struct BadStartCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  // False means that no file is written, which is not the same as an empty one: a missing
  // configuration gives error 53, an empty one error 62.
  bool hasConfig;
  std::string config;
  bool hasDoorSys;
  std::string doorSys;
  bool anyLog;          // the trap's line is not checked
  std::string logLine;  // "" with !anyLog: no line of the trap's
};

using namespace std::string_literals;

// Four configuration lines are required, so three give error 62 whether they end in CR LF or a
// bare LF. The garbage strings need the s suffix because they contain zero bytes: a plain literal
// would be cut at the first one when converted to std::string.
const BadStartCase kBadStarts[] = {
    {"ConfigMissing", false, "", false, "", false,
     "Vestrel: ERROR #  53  in Line 0  ON 03-12-1996 AT 14:05:09"},
    {"ConfigThreeLines", true, "door.sys\r\nB\r\nC\r\n", false, "", false,
     "Vestrel: ERROR #  62  in Line 0  ON 03-12-1996 AT 14:05:09"},
    {"ConfigThreeBareLfLines", true, "door.sys\nB\nC", false, "", false,
     "Vestrel: ERROR #  62  in Line 0  ON 03-12-1996 AT 14:05:09"},
    {"ConfigEmpty", true, "", false, "", false,
     "Vestrel: ERROR #  62  in Line 0  ON 03-12-1996 AT 14:05:09"},
    {"DoorSysMissing", true, "door.sys\r\nB\r\nC\r\nD\r\n", false, "", false,
     "Vestrel: ERROR #  53  in Line 30  ON 03-12-1996 AT 14:05:12"},
    {"ConfigGarbage", true, "\x01\xff\x00\x80\r\n\xfe\r\n\r\n\x1b[2J\r\n"s, false, "", false, ""},
    {"DoorSysGarbage", true, "door.sys\r\nB\r\nC\r\nD\r\n", true,
     "\xff\xfe\x00\x01\r\n99999999999999999999\n\x1b\x1b\r\n-\r\n\r\n\x80"s, true, ""},
};

class BadStartTest : public DoorTest, public ::testing::WithParamInterface<BadStartCase> {};

TEST_P(BadStartTest, EndsQuietly) {
  const BadStartCase& c = GetParam();
  if (c.hasConfig) WriteFile("tallymo.cfg", c.config);
  if (c.hasDoorSys) WriteFile("DOOR.SYS", c.doorSys);
  SetCommandLine({"tallymo.cfg"});
  // The program must end with status 0 even when its start files cannot be used.
  EXPECT_EQ(RunDoorProgram([] { StartDoor(); }), 0);
  // The trap's line, then every line the sysop was told.
  std::string told;
  // The expected lines are built from the diagnostics the fake collected, so this checks their
  // prefix, order and line ends, not their wording.
  for (const std::string& line : fake.diagnostics) told += "tallymo: " + line + "\r\n";
  if (!c.anyLog) {
    EXPECT_EQ(ReadFile("VESTRL.ERR"), (c.logLine.empty() ? "" : c.logLine + "\r\n") + told);
  }
  EXPECT_EQ(fake.sent, "");  // the caller is told nothing
}

INSTANTIATE_TEST_SUITE_P(Files, BadStartTest, ::testing::ValuesIn(kBadStarts),
                         [](const auto& info) { return info.param.name; });

TEST_F(StartupTest, ConfigThatIsADirectoryIsAnAccessError) {
  // A directory of that name exists but cannot be read as a file, so the error is 75 and not the
  // 53 of a missing file.
  mkdir("tallymo.cfg", 0755);
  SetCommandLine({"tallymo.cfg"});
  RunDoorProgram([] { StartDoor(); });
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            "Vestrel: ERROR #  75  in Line 0  ON 03-12-1996 AT 14:05:09\r\ntallymo: configuration "
            "file tallymo.cfg: cannot be read (error 75, Path/File access error)\r\n");
}

}  // namespace

namespace {

struct Door32LinkCase {
  const char* name;
  std::vector<std::string> words;
  const char* commType;
  const char* handle;
  LinkKind kind;
  int16_t localMode;
};

class Door32StartupTest : public DoorTest, public ::testing::WithParamInterface<Door32LinkCase> {};

// DOOR32.SYS names the link when the command line names none; a link word wins.
TEST_P(Door32StartupTest, LinkFromTheDropFileUnlessTheCommandLineNamesOne) {
  WriteFile("tallymo.cfg", Config("door32.sys"));
  WriteFile("DOOR32.SYS", Lines({GetParam().commType, GetParam().handle, "38400", "BBS", "1",
                                 "Jane Roe", "JR", "50", "60", "3", "2"}));
  SetCommandLine(GetParam().words);
  StartDoor();
  EXPECT_EQ(fake.link.kind, GetParam().kind);
  EXPECT_EQ(session.localMode, GetParam().localMode);
  EXPECT_EQ(fake.opens, GetParam().localMode == 1 ? 0 : 1);
}

// The file with "2" and "-1" gives stdio by itself, but a Telnet socket once -H7 is on the command
// line. In the same way -STDIO overrides a file that would otherwise lead to the serial port.
INSTANTIATE_TEST_SUITE_P(
    Links, Door32StartupTest,
    ::testing::Values(
        Door32LinkCase{"HandleBelowOne", {"tallymo.cfg"}, "2", "-1", LinkKind::kStdio, 0},
        Door32LinkCase{"Serial", {"tallymo.cfg"}, "1", "123", LinkKind::kSerial, 0},
        Door32LinkCase{"Local", {"tallymo.cfg"}, "0", "0", LinkKind::kNone, 1},
        Door32LinkCase{
            "LinkWordWins", {"tallymo.cfg", "-H7"}, "2", "-1", LinkKind::kTelnetSocket, 0},
        Door32LinkCase{"StdioWordWins", {"tallymo.cfg", "-STDIO"}, "1", "0", LinkKind::kStdio, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
