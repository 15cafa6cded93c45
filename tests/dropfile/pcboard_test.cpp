// Formats 1 and 2 read and written back byte-exact: every field of the three records, the
// two USERS.SYS layouts, the next-call mark, the user file's DOS path and the set-up with
// USERS.SYS alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dropfile/pcboard.h"
#include "platform/files.h"
#include "tests/dropfile/pcboard_fixture.h"

namespace {

TEST_F(PcboardTest, Format1ReadsEveryField) {
  ReadFormat1();
  EXPECT_EQ(session.dropFileType, kPcboardSys);
  EXPECT_TRUE(session.carriesNextFlag) << "the status rows show the next-step mark";
  EXPECT_TRUE(session.localDisplay);
  EXPECT_FALSE(session.printerOn);
  EXPECT_FALSE(session.pageBellOn);
  EXPECT_FALSE(session.callerAlarmOn);
  EXPECT_EQ(session.sysopNextFlag, " ");
  EXPECT_TRUE(session.errorCorrected);
  EXPECT_EQ(session.graphicsMode, "Y");
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.pcbNodeFlag, "Y");
  EXPECT_EQ(session.portSpeed, "38400");
  EXPECT_EQ(session.connectSpeed, "14400");
  EXPECT_EQ(session.userRecord, 2);
  EXPECT_EQ(session.firstName, "JOHN");
  EXPECT_EQ(session.logonMinute, 510);
  EXPECT_EQ(session.logonTime, "08:30");
  EXPECT_EQ(session.allowedBytes, 60 * 1024);
  EXPECT_EQ(session.languageExt, " .SP");
  EXPECT_EQ(session.userName, "John Q Public");
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_EQ(session.nodeNumber, 3);
  EXPECT_EQ(session.comPort, 1);
  // The user file's record.
  EXPECT_EQ(session.pcbUsersPath, "USERS");
  EXPECT_EQ(session.city, "Springfield");
  EXPECT_EQ(session.dataPhone, "217-555-0101");
  EXPECT_EQ(session.homePhone, "217-555-0199");
  EXPECT_EQ(session.lastDateOn, "12-24-93");
  EXPECT_EQ(session.expertMode, "N");
  EXPECT_EQ(session.defaultProtocol, "Z");
  EXPECT_EQ(session.lastNewFilesDate, "931220");
  EXPECT_EQ(session.securityLevel, 20);
  EXPECT_EQ(session.timesOn, 42);
  EXPECT_EQ(session.pageLength, 23);
  EXPECT_EQ(session.totalUploads, 5);
  EXPECT_EQ(session.totalDownloads, 7);
  EXPECT_EQ(session.userComment, "Likes pictures" + std::string(16, ' '));
  EXPECT_EQ(session.expirationDate, "951231");
}

TEST_F(PcboardTest, Format1WritesBackOnlyWhatTheSessionChanged) {
  ReadFormat1();
  PlaySession();
  WriteDropFile();
  // F3, the minutes, the language extension without its blank; the 18 bytes after the
  // record as they were.
  Image pcbSys = PcbSysImage().Text(2, "-1").Int16(54, 12).Int16(109, 45).Text(80, ".SP ");
  EXPECT_EQ(FirstDifference(ReadFile("PCBOARD.SYS"), pcbSys.Bytes()), "");
  // Only the caller's record, only its level byte; the date goes back year first.
  std::string users = UserFileBytes();
  users[400 + 107] = 21;
  EXPECT_EQ(FirstDifference(ReadFile("USERS"), users), "");
  EXPECT_EQ(Unchanged().find("PCBOARD.DAT"), std::string::npos);
}

TEST_F(PcboardTest, Format2TakesTheCallerFromUsersSys) {
  ReadFormat2(PcbFiles{.dat = PcboardDatText("USERS", "-1")});
  EXPECT_EQ(session.dropFileType, kUsersSys);
  EXPECT_EQ(session.usersSysVersion, 1500);
  EXPECT_EQ(session.userName, "John Q Public");  // NULs are blanks, trimmed
  EXPECT_EQ(session.languageExt, "");            // not taken in format 2
  EXPECT_EQ(session.city, "Shelbyville");
  EXPECT_EQ(session.dataPhone, "217-555-0202");
  EXPECT_EQ(session.homePhone, "217-555-0299");
  EXPECT_EQ(session.expertMode, "Y");
  EXPECT_EQ(session.defaultProtocol, "X");
  EXPECT_EQ(session.securityLevel, 30);
  EXPECT_EQ(session.timesOn, 99);
  EXPECT_EQ(session.pageLength, 24);
  EXPECT_EQ(session.totalUploads, -2);
  EXPECT_EQ(session.totalDownloads, 9);
  EXPECT_EQ(session.userComment, "Votes often");
  EXPECT_EQ(session.elapsedTimeOn, 100);
  EXPECT_EQ(session.messagesLeft, -32767);  // the low 16 bits of 0x28001
  EXPECT_EQ(session.userAlias, "Johnny");
  // Still from the user file.
  EXPECT_EQ(session.lastDateOn, "12-24-93");
  EXPECT_EQ(session.lastNewFilesDate, "931220");
  EXPECT_EQ(session.expirationDate, "951231");
  EXPECT_EQ(session.sysopNextFlag, "X");  // PCBOARD.DAT line 78
}

TEST_F(PcboardTest, Format2WritesAllThreeFiles) {
  ReadFormat2(
      PcbFiles{.pcbSys = PcbSysImage(2, 144).Bytes(), .dat = PcboardDatText("USERS", "-1")});
  PlaySession();
  WriteDropFile();
  Image pcbSys = PcbSysImage(2, 144).Text(2, "-1").Text(8, "X").Int16(54, 12).Int16(109, 45);
  EXPECT_EQ(FirstDifference(ReadFile("PCBOARD.SYS"), pcbSys.Bytes()), "");

  // The caller's record gets the USERS.SYS values.
  Image record = UserRecordImage(2);
  record.Text(25, "Shelbyville", 24).Text(61, "217-555-0202", 13).Text(74, "217-555-0299", 13);
  record.Text(98, "Y").Text(99, "X").Byte(107, 31).Int16(108, 99).Byte(110, 24);
  record.Int16(111, -2).Int16(113, 9).Text(123, "Votes often", 30);
  std::string users = UserFileBytes();
  users.replace(400, 400, record.Bytes());
  EXPECT_EQ(FirstDifference(ReadFile("USERS"), users), "");

  // 31 December 1995 is day 35063; 100 minutes on less the five given; the alias padded
  // with blanks; the 12 bytes after the 285-byte record as they were.
  Image usersSys = UsersSysImage().Byte(39, 1).Text(134, "09:15 ").Int16(145, 31);
  usersSys.Int16(220, 95).Int16(222, 35063).Int32(250, -4096).Int32(254, -32767);
  usersSys.Text(259, "Johnny", 26);
  EXPECT_EQ(FirstDifference(ReadFile("USERS.SYS"), usersSys.Bytes()), "");
}

// Every node shares the user file: the caller's record is written in place, and what
// another node wrote meanwhile into another record (or past the end) stays.
TEST_F(PcboardTest, UserFileIsUpdatedInPlaceOnlyInTheCallersRecord) {
  ReadFormat1();
  struct stat before {};
  ASSERT_EQ(stat("USERS", &before), 0);
  std::string otherNode = UserFileBytes();
  otherNode[800 + 10] = 'Q';
  otherNode += Image(400, 9).Bytes();  // a new user signed up on another node
  WriteFile("USERS", otherNode);       // rewrites the bytes of the same file
  PlaySession();
  WriteDropFile();
  struct stat after {};
  ASSERT_EQ(stat("USERS", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  otherNode[400 + 107] = 21;
  EXPECT_EQ(FirstDifference(ReadFile("USERS"), otherNode), "");
}

// The caller's name goes back as the BBS wrote it, though the poll upper-cases it.
TEST_F(PcboardTest, NameIsWrittenBackAsRead) {
  ReadFormat1();
  session.userName = "JOHN Q PUBLIC";
  WriteDropFile();
  EXPECT_EQ(ReadFile("PCBOARD.SYS").substr(84, 25), PcbSysImage().Bytes().substr(84, 25));
}

struct LayoutCase {
  const char* name;
  int version;
  size_t size;
  const char* aliasMark;  // byte 258 (285-byte layout)
  const char* alias;      // as read
  bool aliasWritten;      // bytes 259.. take the alias padded with blanks
  int fixedSize = -1;     // the header's fixed-record size; -1: the image's own
  int areas = 0, bitFields = 0, bitFieldSize = 0;
};

constexpr LayoutCase kLayouts[] = {
    {"Version1450", 1450, 258, nullptr, "", false},
    {"Version1450Longer", 1450, 297, "1", "", false},
    {"Version1500", 1500, 285, "1", "Johnny", true},
    {"Version1500AliasOff", 1500, 297, "0", "", true},
    // The header says where the record ends; the alias is only in a fixed record that
    // reaches it.
    {"Version1530FixedRecordAlone", 1530, 258, nullptr, "", false, 218},
    {"Version1530FixedRecordWithoutAlias", 1530, 297, "1", "", false, 218},
    {"Version1530WithAreasAndBitFields", 1530, 271, "1", "", false, 218, 2, 1, 5},
    {"OldHeaderVersion1500", 1500, 285, "1", "Johnny", true, 0},
};

class UsersSysLayoutTest : public PcboardTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UsersSysLayoutTest, HeaderAndVersionWordChooseTheRecord) {
  const LayoutCase& c = GetParam();
  Image image = UsersSysImage(c.version, c.size);
  if (c.fixedSize >= 0) image.Int16(6, c.fixedSize);
  image.Int16(8, c.areas).Int16(10, c.bitFields).Int16(12, c.bitFieldSize);
  if (c.aliasMark) image.Text(258, c.aliasMark);
  ReadFormat2(PcbFiles{.usersSys = image.Bytes()});
  EXPECT_EQ(session.userAlias, c.alias);
  WriteDropFile();
  std::string written = ReadFile("USERS.SYS");
  ASSERT_EQ(written.size(), c.size);
  std::string tail = image.Bytes().substr(258);
  if (c.aliasWritten) tail.replace(1, 26, Image(26).Text(0, c.alias, 26).Bytes());
  EXPECT_EQ(FirstDifference(written.substr(258), tail), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, UsersSysLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Only "-1" is on; what goes back is "-1" or " 0".
TEST_F(PcboardTest, FlagTextsOnlyMinusOneIsOn) {
  ReadFormat1(PcbFiles{.pcbSys = PcbSysImage().Text(0, " 0").Text(2, "1 ").Text(4, "-1").Bytes()});
  EXPECT_FALSE(session.localDisplay);
  EXPECT_FALSE(session.printerOn);
  EXPECT_TRUE(session.pageBellOn);
  WriteDropFile();
  EXPECT_EQ(ReadFile("PCBOARD.SYS").substr(0, 8), " 0 0-1 0");
}

struct NextFlagCase {
  const char* name;
  const char* mark;  // PCBOARD.SYS byte 8
  const char* line78;
  const char* read;
};

constexpr NextFlagCase kNextFlags[] = {
    {"BlankWithLine78On", " ", "-1", "X"},
    {"BlankWithLine78Off", " ", "0", " "},
    {"BlankWithLine78OnInBlanks", " ", "  -1  ", "X"},
    {"MarkedNextStays", "N", "-1", "N"},
};

class NextFlagTest : public PcboardTest, public ::testing::WithParamInterface<NextFlagCase> {};

TEST_P(NextFlagTest, Line78MarksABlankForTheSysop) {
  const NextFlagCase& c = GetParam();
  ReadFormat1(PcbFiles{.pcbSys = PcbSysImage().Text(8, c.mark).Bytes(),
                       .dat = PcboardDatText("USERS", c.line78)});
  EXPECT_EQ(session.sysopNextFlag, c.read);
  WriteDropFile();
  EXPECT_EQ(ReadFile("PCBOARD.SYS").substr(8, 1), c.read);
}

INSTANTIATE_TEST_SUITE_P(NextFlags, NextFlagTest, ::testing::ValuesIn(kNextFlags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PcboardTest, AltNTogglesTheMarkThatIsWrittenBack) {
  ReadFormat1();
  RunSysopKey(kAltN);
  WriteDropFile();
  EXPECT_EQ(ReadFile("PCBOARD.SYS").substr(8, 1), "N");
}

struct PathCase {
  const char* name;
  const char* pcbdat;   // PCBDAT; "" = unset
  const char* datFile;  // where PCBOARD.DAT is
  const char* line29;
  const char* userFile;  // where the user file is
};

constexpr PathCase kPaths[] = {
    {"AsItStands", "", "PCBOARD.DAT", "main/USERS", "main/USERS"},
    {"DosPathBesideDat", "", "PCBOARD.DAT", "C:\\PCB\\MAIN\\USERS", "users"},
    {"DosPathWithSlashes", "", "PCBOARD.DAT", "main\\USERS", "main/USERS"},
    {"PcbdatNamesTheFolder", "conf/PCBOARD.DAT", "conf/pcboard.dat", "C:\\PCB\\USERS",
     "conf/Users"},
};

class UserFilePathTest : public PcboardTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(UserFilePathTest, FindsTheUserFileAndUpdatesItThere) {
  const PathCase& c = GetParam();
  mkdir("main", 0755);
  mkdir("conf", 0755);
  if (*c.pcbdat) fake.SetEnv("PCBDAT", c.pcbdat);
  WriteFile(c.datFile, PcboardDatText(c.line29));
  WriteFile(c.userFile, UserFileBytes());
  ReadFormat1(PcbFiles{.dat = std::nullopt, .users = std::nullopt});
  EXPECT_EQ(session.pcbUsersPath, c.line29);
  EXPECT_EQ(session.city, "Springfield");
  session.securityLevel = 99;
  WriteDropFile();
  EXPECT_EQ(ReadFile(c.userFile)[400 + 107], 99);
}

INSTANTIATE_TEST_SUITE_P(Paths, UserFilePathTest, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

struct StandAloneCase {
  const char* name;
  const char* drop;
  int headerRecord;
  int16_t userRecord;
};

constexpr StandAloneCase kStandAlone[] = {
    {"PcboardSysHeaderGivesNone", "PCBOARD.SYS", 0, 2},
    {"PcboardSysHeaderGivesSeven", "PCBOARD.SYS", 7, 7},
    {"UsersSys", "USERS.SYS", 0, 2},
};

class StandAloneUsersSysTest : public PcboardTest,
                               public ::testing::WithParamInterface<StandAloneCase> {};

// No PCBOARD.DAT and no user file: USERS.SYS is the caller's record, and its day number
// stays, as there is no expiration date to count it from.
TEST_P(StandAloneUsersSysTest, UsersSysIsTheCallersRecord) {
  const StandAloneCase& c = GetParam();
  Image usersSys = UsersSysImage(1500, 297, c.headerRecord).Int16(222, 12345);
  Arrange(PcbFiles{.dat = std::nullopt, .users = std::nullopt, .usersSys = usersSys.Bytes()});
  Name(c.drop);
  ReadDropFile();
  EXPECT_EQ(session.userRecord, c.userRecord);
  EXPECT_EQ(session.city, "Shelbyville");
  EXPECT_EQ(session.securityLevel, 30);
  session.minutesUsed = 12;
  session.minutesRemaining = 45;
  WriteDropFile();
  // Format 2 leaves the language extension as it was.
  std::string language = std::string(c.drop) == "PCBOARD.SYS" ? ".SP " : " .SP";
  EXPECT_EQ(FirstDifference(ReadFile("PCBOARD.SYS"),
                            PcbSysImage().Int16(54, 12).Int16(109, 45).Text(80, language).Bytes()),
            "");
  Image written = usersSys.Byte(39, 1).Text(134, "09:15 ").Int32(250, -4096);
  written.Int32(254, -32767).Text(259, "Johnny", 26);
  EXPECT_EQ(FirstDifference(ReadFile("USERS.SYS"), written.Bytes()), "");
  EXPECT_FALSE(FileExists("USERS"));
}

INSTANTIATE_TEST_SUITE_P(SetUps, StandAloneUsersSysTest, ::testing::ValuesIn(kStandAlone),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
