/*
 * Sends a 52-line DOOR.SYS through ReadDropFile and WriteDropFile and compares the session's
 * fields and the bytes of the file that comes back. FullDoorSys is the input and FullWrittenBack
 * the output expected for it; a test of one line changes the same index in both and compares them
 * through RoundTrip. The global session carries everything between the two calls: the paths must
 * be set before the read, and the minutes to write before the write. Later tests cover faults, the
 * error report and finding the file in another letter case.
 */
#include <sys/stat.h>

#include <cstdlib>

#include "dropfile/drop_file_engine.h"
#include "platform/files.h"
#include "session/session.h"
#include "tests/support/door_test.h"

namespace {

// A DOOR.SYS as a BBS writes it, one entry per line.
std::vector<std::string> FullDoorSys() {
  return {"COM2:",
          "38400",
          "8",
          "1",
          "38400",
          "Y",
          "N",
          "Y",
          "N",
          "JOHN DOE",
          "SPRINGFIELD",
          "555-123-4567",
          "555-765-4321",
          "SECRET",
          "100",
          "42",
          "01/15/93",
          "999999",
          "60",
          "GR",
          "23",
          "N",
          "1,2,3",
          "2",
          "12/31/99",
          "17",
          "Z",
          "5",
          "10",
          "120",
          "9999",
          "05/04/70",
          "C:\\PCB\\MAIN",
          "C:\\PCB\\USERS",
          "SYSOP",
          "JOHNNY",
          "00:05",
          "Y",
          "Y",
          "7",
          "3",
          "0",
          "01/10/93",
          "14:05",
          "13:30",
          "999",
          "2",
          "300",
          "1200",
          "A COMMENT",
          "4",
          "3"};
}

// The last line gets its ending too, so byte comparisons also demand a final CR LF from the
// writer.
std::string Join(const std::vector<std::string>& lines, const std::string& ending = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + ending;
  return text;
}

// What the door writes back for FullDoorSys with 45 minutes remaining.
std::vector<std::string> FullWrittenBack() {
  std::vector<std::string> lines = FullDoorSys();
  lines[16] = "01-15-93";
  lines[18] = "45";
  return lines;
}

class DoorSysTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    UseDropFile("DOOR.SYS");
  }
  void UseDropFile(const std::string& asWritten) {
    // Both spellings are needed: the format is recognised by the upper-cased path, while the file
    // on disk is looked up from the path as written.
    session.dropFilePathAsWritten = asWritten;
    session.dropFilePath = UpperCase(asWritten);
  }
  // Reads `lines` as DOOR.SYS and writes the session back with 45 minutes left.
  std::string RoundTrip(const std::vector<std::string>& lines) {
    // The session stays filled after the return, so a test can check fields once it has compared
    // the bytes.
    WriteFile("DOOR.SYS", Join(lines));
    ReadDropFile();
    session.minutesRemaining = 45;
    WriteDropFile();
    return ReadFile("DOOR.SYS");
  }
};

TEST_F(DoorSysTest, ReadsEveryLineIntoItsField) {
  WriteFile("DOOR.SYS", Join(FullDoorSys()));
  ReadDropFile();
  EXPECT_EQ(session.dropFileType, kDoorSys);
  EXPECT_FALSE(session.carriesNextFlag);
  EXPECT_EQ(session.comPortText, "COM2:");
  // The number is taken out of the port text; the text itself stays in comPortText for writing
  // back.
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.connectSpeed, "38400");
  EXPECT_EQ(session.dataBits, 8);
  EXPECT_EQ(session.nodeNumber, 1);
  EXPECT_EQ(session.portSpeed, "38400");
  EXPECT_TRUE(session.localDisplay);
  EXPECT_FALSE(session.printerOn);
  EXPECT_TRUE(session.pageBellOn);
  EXPECT_FALSE(session.callerAlarmOn);
  EXPECT_EQ(session.userName, "JOHN DOE");
  EXPECT_EQ(session.city, "SPRINGFIELD");
  EXPECT_EQ(session.homePhone, "555-123-4567");
  EXPECT_EQ(session.dataPhone, "555-765-4321");
  EXPECT_EQ(session.password, "SECRET");
  EXPECT_EQ(session.securityLevel, 100);
  EXPECT_EQ(session.timesOn, 42);
  EXPECT_EQ(session.lastDateOn, "01-15-93");
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_EQ(session.graphicsMode, "GR");
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.pageLength, 23);
  EXPECT_EQ(session.expertMode, "N");
  EXPECT_EQ(session.conferencesJoined, "1,2,3");
  EXPECT_EQ(session.conferenceExited, "2");
  EXPECT_EQ(session.expirationDate, "12/31/99");
  EXPECT_EQ(session.userRecord, 17);
  EXPECT_EQ(session.defaultProtocol, "Z");
  EXPECT_EQ(session.totalUploads, 5);
  EXPECT_EQ(session.totalDownloads, 10);
  EXPECT_EQ(session.dailyDownloadK, 120);
  EXPECT_EQ(session.maxDailyDownloadK, 9999);
  EXPECT_EQ(session.birthDate, "05/04/70");
  EXPECT_EQ(session.userAlias, "JOHNNY");
  EXPECT_TRUE(session.errorCorrected);
  EXPECT_EQ(session.defaultColor, 3);
  EXPECT_EQ(session.timeCredits, 0);
  EXPECT_EQ(session.lastNewFilesDate, "01/10/93");
  EXPECT_EQ(session.logonTime, "14:05");
  EXPECT_EQ(session.logonMinute, 14 * 60 + 5);
  EXPECT_EQ(session.maxDailyFiles, 999);
  EXPECT_EQ(session.filesToday, 2);
  EXPECT_EQ(session.uploadK, 300);
  EXPECT_EQ(session.downloadK, 1200);
  EXPECT_EQ(session.userComment, "A COMMENT");
  EXPECT_EQ(session.doorsOpened, 4);
  EXPECT_EQ(session.messagesLeft, 3);
  std::map<int, std::string> kept = {{2, "38400"},
                                     {18, "999999"},
                                     {33, "C:\\PCB\\MAIN"},
                                     {34, "C:\\PCB\\USERS"},
                                     {35, "SYSOP"},
                                     {37, "00:05"},
                                     {39, "Y"},
                                     {40, "7"},
                                     {45, "13:30"}};
  EXPECT_EQ(session.keptLines, kept);
}

TEST_F(DoorSysTest, FullFileWrittenBackByteExact) {
  EXPECT_EQ(RoundTrip(FullDoorSys()), Join(FullWrittenBack()));
}

TEST_F(DoorSysTest, BlanksAroundLinesAreTrimmed) {
  std::vector<std::string> padded = FullDoorSys();
  padded[9] = "  JOHN DOE   ";
  padded[23] = "   2";
  padded[17] = " 999999 ";
  EXPECT_EQ(RoundTrip(padded), Join(FullWrittenBack()));
  EXPECT_EQ(session.userName, "JOHN DOE");
}

TEST_F(DoorSysTest, LfOnlyFileReadsLikeCrLf) {
  // RoundTrip always writes CR LF, so the steps are spelled out here. The result still has CR LF:
  // the writer does not copy the ending it read.
  WriteFile("DOOR.SYS", Join(FullDoorSys(), "\n"));
  ReadDropFile();
  session.minutesRemaining = 45;
  WriteDropFile();
  EXPECT_EQ(ReadFile("DOOR.SYS"), Join(FullWrittenBack()));
}

// One input length with the output length it must give; emptyLine counts from 1.
struct LengthCase {
  const char* name;
  size_t linesRead;
  int emptyLine;  // 0: none
  size_t linesWritten;
};

class DoorSysLengthTest : public DoorSysTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(DoorSysLengthTest, WrittenLengthFollowsLines33And34) {
  std::vector<std::string> lines = FullDoorSys();
  lines.resize(GetParam().linesRead);
  if (GetParam().emptyLine) lines[GetParam().emptyLine - 1] = "";
  std::vector<std::string> expected = FullWrittenBack();
  expected.resize(GetParam().linesWritten);
  if (GetParam().linesRead < 32) expected[31] = "";  // the birth date the file lacked
  EXPECT_EQ(RoundTrip(lines), Join(expected));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DoorSysLengthTest,
                         ::testing::Values(LengthCase{"Lines31", 31, 0, 32},
                                           LengthCase{"Lines32", 32, 0, 32},
                                           LengthCase{"Lines33", 33, 0, 33},
                                           LengthCase{"Empty33", 52, 33, 32},
                                           LengthCase{"Empty34", 52, 34, 33}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PortCase {
  const char* name;
  const char* line1;
  int16_t comPort;
  const char* connectSpeed;
};

class DoorSysPortTest : public DoorSysTest, public ::testing::WithParamInterface<PortCase> {};

// A port outside the range becomes 0 and the connect speed LOCAL, but only in the session. COM16:
// still goes back as COM16:, with 38400 below it, because the writer uses the texts that were
// kept.
TEST_P(DoorSysPortTest, PortOutsideOneToFifteenMeansLocal) {
  std::vector<std::string> lines = FullDoorSys();
  lines[0] = GetParam().line1;
  std::vector<std::string> expected = FullWrittenBack();
  expected[0] = GetParam().line1;
  EXPECT_EQ(RoundTrip(lines), Join(expected)) << "port text and speed line go back as read";
  EXPECT_EQ(session.comPort, GetParam().comPort);
  EXPECT_EQ(session.connectSpeed, GetParam().connectSpeed);
}

// 1 and 15 are the outermost ports accepted, 0 and 16 the nearest refused. A text without a number
// gives 0 and so ends the same way.
INSTANTIATE_TEST_SUITE_P(Ports, DoorSysPortTest,
                         ::testing::Values(PortCase{"Com1", "COM1:", 1, "38400"},
                                           PortCase{"Com15", "COM15:", 15, "38400"},
                                           PortCase{"Com0", "COM0:", 0, "LOCAL"},
                                           PortCase{"Com16", "COM16:", 0, "LOCAL"},
                                           PortCase{"NoNumber", "LOCAL", 0, "LOCAL"},
                                           PortCase{"Empty", "", 0, "LOCAL"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The date is put together from characters 1-2, 4-5 and the last two, without looking for the
// slashes. 01/15/93 gives 01, 15 and 93; the shorter 1/5/93 gives "1/", "/9" and "93", hence
// 1/-/9-93.
TEST_F(DoorSysTest, LastDateIsCutByCharacterPositions) {
  std::vector<std::string> lines = FullDoorSys();
  lines[16] = "1/5/93";
  std::vector<std::string> expected = FullWrittenBack();
  expected[16] = "1/-/9-93";
  EXPECT_EQ(RoundTrip(lines), Join(expected));
}

// A first call's date: a text without digits is no date and goes back as it came.
TEST_F(DoorSysTest, LastDateThatIsNoDateIsWrittenBackAsRead) {
  // Cut by position like a date, this text would come back as Ne-er-r. instead.
  std::vector<std::string> lines = FullDoorSys();
  lines[16] = "Never.";
  std::vector<std::string> expected = FullWrittenBack();
  expected[16] = "Never.";
  EXPECT_EQ(RoundTrip(lines), Join(expected));
  EXPECT_EQ(session.lastDateOn, "Never.");
}

// The mode goes back in upper case, and the ANSI flag follows from it whatever case the file used.
TEST_F(DoorSysTest, GraphicsModeIsUpperCased) {
  std::vector<std::string> lines = FullDoorSys();
  lines[19] = "rip";
  std::vector<std::string> expected = FullWrittenBack();
  expected[19] = "RIP";
  EXPECT_EQ(RoundTrip(lines), Join(expected));
  EXPECT_TRUE(session.ansiEnabled);

  lines[19] = "ng";
  expected[19] = "NG";
  // Clears what the first read left, so the second result cannot lean on it. The paths are part of
  // the session and are set again before the next read.
  ResetSession();
  UseDropFile("DOOR.SYS");
  EXPECT_EQ(RoundTrip(lines), Join(expected));
  EXPECT_FALSE(session.ansiEnabled);
}

TEST_F(DoorSysTest, EmptyLogonTimeTakesTheClock) {
  fake.SetTime(1996, 3, 12, 9, 7, 30);
  std::vector<std::string> lines = FullDoorSys();
  lines[43] = "";
  std::vector<std::string> expected = FullWrittenBack();
  expected[43] = "09:07";
  EXPECT_EQ(RoundTrip(lines), Join(expected));
  EXPECT_EQ(session.logonMinute, 9 * 60 + 7);
}

TEST_F(DoorSysTest, WriterUsesSessionValuesChangedDuringTheRun) {
  WriteFile("DOOR.SYS", Join(FullDoorSys()));
  ReadDropFile();
  // These changes come after the read, so a writer that copied the old lines would fail. The
  // leading blanks of conferenceExited are dropped on writing, and zero minutes are written as 0,
  // not as an empty line.
  session.localDisplay = false;
  session.printerOn = true;
  session.errorCorrected = false;
  session.conferenceExited = "  5";
  session.minutesRemaining = 0;
  WriteDropFile();
  std::vector<std::string> expected = FullWrittenBack();
  expected[5] = "N";
  expected[6] = "Y";
  expected[37] = "N";
  expected[23] = "5";
  expected[18] = "0";
  EXPECT_EQ(ReadFile("DOOR.SYS"), Join(expected));
}

TEST_F(DoorSysTest, GarbageNeverCrashesTheReader) {
  // The lengths are given explicitly because a string built from a plain literal would end at the
  // first zero byte.
  std::string garbage(std::string("\0\xff\x01", 3) + std::string(100000, 'x'));
  WriteFile("DOOR.SYS", garbage + "\n\r\r\n" + std::string("\0\0", 2) + "\n7\n\xfe\nY");
  ReadDropFile();
  // A line past the text bound keeps its first kMaxLineBytes bytes.
  std::string kept = garbage.substr(0, kMaxLineBytes);
  EXPECT_TRUE(session.comPortText == kept) << "line 1 is not its first 4 KB";
  EXPECT_EQ(session.keptLines[2], "\r");
  EXPECT_EQ(session.connectSpeed, "LOCAL");
  EXPECT_EQ(session.dataBits, 0);
  EXPECT_EQ(session.nodeNumber, 7);
  EXPECT_EQ(session.portSpeed, "\xfe");
  EXPECT_TRUE(session.localDisplay);
  // Lines past the end of the file read as empty.
  EXPECT_EQ(session.userName, "");
  WriteDropFile();
  EXPECT_TRUE(ReadFile("DOOR.SYS").substr(0, kept.size() + 5) == kept + "\r\n\r\r\n");
}

TEST_F(DoorSysTest, NumberTooLargeForItsFieldIsOverflowAtThirty) {
  std::vector<std::string> lines = FullDoorSys();
  // One above the largest 16-bit value, 32767. NumberField16 throws with location 0; what leaves
  // ReadDropFile carries 30, the location code of the DOOR.SYS row.
  lines[2] = "32768";
  WriteFile("DOOR.SYS", Join(lines));
  try {
    ReadDropFile();
    FAIL() << "expected an overflow";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.code, kOverflow);
    EXPECT_EQ(fault.location, 30);
  }
}

// Keeps the local screen as it stood at each pause: the error report clears it later.
class PauseSnapshotPlatform : public FakePlatform {
 public:
  // The grid is copied before the base class runs the pause, so later output cannot change the
  // picture.
  void Sleep(double seconds, bool keyEndsWait) override {
    pauses.push_back({seconds, Screen().Grid()});
    FakePlatform::Sleep(seconds, keyEndsWait);
  }
  // Seconds asked for, paired with the screen at that moment, in order of the calls.
  std::vector<std::pair<double, ScreenGrid>> pauses;
};

TEST_F(DoorSysTest, MissingFileReportsErrorFiftyThreeAtThirty) {
  PauseSnapshotPlatform platform;
  platform.SetTime(1996, 3, 12, 14, 5, 9);
  SetPlatform(&platform);
  // A near match that must not be taken for the missing DOOR.SYS.
  WriteFile("DOOR.SYS.BAK", "a file of another name");
  // RunDropFileStep turns the fault from the read into the report on screen, the log entry and the
  // exit.
  ExpectExit([] { RunDropFileStep(ReadDropFile); });
  ASSERT_FALSE(platform.pauses.empty());
  EXPECT_NEAR(platform.pauses[0].first, 3, 0.1);
  // The snapshot is a bare grid, so it is copied cell by cell into a fresh screen to get at Dump.
  // Rows and columns count from 1.
  ConsoleScreen shown;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& cell = platform.pauses[0].second.At(row, column);
      shown.PutCell(row, column, cell.character, cell.attribute);
    }
  }
  // Eighteen line ends and nineteen blanks put the text at row 19, column 20, the cell whose
  // attribute is checked next.
  EXPECT_EQ(shown.Dump(), std::string(18, '\n') + std::string(19, ' ') +
                              "Error reading System File!!" + std::string(6, '\n'));
  EXPECT_EQ(shown.Grid().At(19, 20).attribute, 0x0c);
  EXPECT_GE(platform.bells, 1);
  // Logged after the three-second pause, with the line that names the file.
  ASSERT_EQ(platform.diagnostics.size(), 1u);
  // The clock started at 14:05:09, and the three-second pause makes it 14:05:12.
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            "Vestrel: ERROR #  53  in Line 30  ON 03-12-1996 AT 14:05:12\r\n" +
                ("tallymo: " + platform.diagnostics[0] + "\r\n"));
  EXPECT_FALSE(FileExists("DOOR.SYS"));
}

TEST_F(DoorSysTest, MixedCaseNameIsFoundAndWrittenInPlace) {
  ASSERT_EQ(mkdir("Node1", 0755), 0);
  WriteFile("Node1/Door.Sys", Join(FullDoorSys()));
  // Directory and file name both differ in case from the disk, so each part of the path has to be
  // matched.
  UseDropFile("node1/door.sys");
  ReadDropFile();
  EXPECT_EQ(session.userName, "JOHN DOE");
  session.minutesRemaining = 45;
  WriteDropFile();
  EXPECT_EQ(ReadFile("Node1/Door.Sys"), Join(FullWrittenBack()));
  EXPECT_EQ(ResolvePath("Node1/door.sys"), "Node1/Door.Sys") << "no second file beside it";
}

TEST_F(DoorSysTest, FailedWriteIsAFaultAtThirty) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  WriteFile("gone/DOOR.SYS", Join(FullDoorSys()));
  UseDropFile("gone/DOOR.SYS");
  // The read must succeed first: without one, WriteDropFile does nothing and there would be no
  // fault. Removing the directory afterwards makes the write fail, with the same location code as
  // a failed read.
  ReadDropFile();
  ASSERT_EQ(std::system("rm -rf gone"), 0);
  try {
    WriteDropFile();
    FAIL() << "expected a fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.code, kPathNotFound);
    EXPECT_EQ(fault.location, 30);
  }
}

}  // namespace
