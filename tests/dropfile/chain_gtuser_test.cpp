/*
 * Covers two drop files that are read but never written back: CHAIN.TXT, with one value per line,
 * and GTUSER.BBS, a single line cut at its blanks. For both, WriteBack must return the text
 * exactly as it was read. GTUSER.BBS lacks the port and the node, which come from the extra
 * configuration lines, and its time left depends on the clock, so its fixture sets both before any
 * Read. Minutes are held in 16 bits, and larger amounts stop at 32767.
 */
#include "kernel/kernel.h"
#include "tests/dropfile/drop_file_fixture.h"

namespace {

std::vector<std::string> FullChain() {
  std::vector<std::string> lines(29);
  lines[2] = "Jane Roe";
  lines[7] = "01/15/93";
  lines[10] = "50";
  lines[13] = "1";
  lines[15] = "    2760.00";
  lines[19] = "2400";
  lines[20] = "2";
  lines[26] = "4";
  lines[28] = "8";
  return lines;
}

using ChainTest = DropFileTest;

// The 2760.00 seconds become 2760 / 60 = 46 minutes. The file sets no logon time, so the text
// stays empty and the minute 0.
TEST_F(ChainTest, ReadsItsLinesAndIsNeverWrittenBack) {
  Read("CHAIN.TXT", FullChain());
  EXPECT_EQ(session.dropFileType, kChainTxt);
  EXPECT_EQ(session.userName, "Jane Roe");
  EXPECT_EQ(session.lastDateOn, "01/15/93");
  EXPECT_EQ(session.securityLevel, 50);
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.minutesLeft, 46);
  EXPECT_EQ(session.connectSpeed, "2400");
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.totalUploads, 4);
  EXPECT_EQ(session.totalDownloads, 8);
  EXPECT_TRUE(session.localDisplay);
  EXPECT_EQ(session.nodeNumber, 1);
  EXPECT_EQ(session.logonTime, "");
  EXPECT_EQ(session.logonMinute, 0);
  EXPECT_EQ(WriteBack(), Joined(FullChain()));
}

struct SecondsCase {
  const char* name;
  const char* line16;
  int16_t minutes;
};

class ChainSecondsTest : public DropFileTest, public ::testing::WithParamInterface<SecondsCase> {};

// Part minutes are dropped, not rounded: 3599 seconds is 59 minutes. 99999999 seconds would be
// 1666666 minutes, which does not fit int16_t and becomes 32767.
TEST_P(ChainSecondsTest, SecondsLeftInWholeMinutes) {
  std::vector<std::string> lines = FullChain();
  lines[15] = GetParam().line16;
  Read("CHAIN.TXT", lines);
  EXPECT_EQ(session.minutesLeft, GetParam().minutes);
}

INSTANTIATE_TEST_SUITE_P(Seconds, ChainSecondsTest,
                         ::testing::Values(SecondsCase{"JustUnderAnHour", "3599", 59},
                                           SecondsCase{"AnHour", "3600", 60},
                                           SecondsCase{"Padded", "    2760.00", 46},
                                           SecondsCase{"BeyondTheField", "99999999", 32767},
                                           SecondsCase{"Empty", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A speed written as "14.4KB" is read as LOCAL, not as a number. The eight lines past the usual 29
// do not disturb reading and are still in the file afterwards.
TEST_F(ChainTest, KilobytesMarkTheLocalConsoleAndLongerFilesRead) {
  std::vector<std::string> lines = FullChain();
  lines[19] = "14.4KB";
  for (int i = 0; i < 8; ++i) lines.push_back("extra");
  Read("CHAIN.TXT", lines);
  EXPECT_EQ(session.connectSpeed, "LOCAL");
  EXPECT_EQ(WriteBack(), Joined(lines));
}

// Level code, first name, last name, an unused field, speed, emulation, date, the two
// allowances, and the logon time.
const char* const kGtuserLine = "A JANE ROE X 19200,2400 ANSI 01/15/93 60 45 11:20";

class GtuserTest : public DropFileTest {
 protected:
  // The base SetUp runs first, as it prepares the fixture that the next lines change. The clock
  // stands at 11:30, ten minutes after the logon in kGtuserLine, and the configuration lines give
  // the port and then the node.
  void SetUp() override {
    DropFileTest::SetUp();
    fake.SetTime(1996, 3, 12, 11, 30, 0);
    dropFileInput.configExtraLines = {"COM2", "3"};
  }
};

TEST_F(GtuserTest, CutsItsFieldsAndIsNeverWrittenBack) {
  Read("GTUSER.BBS", std::string(kGtuserLine) + "\r\n");
  EXPECT_EQ(session.dropFileType, kGtuserBbs);
  EXPECT_EQ(session.securityLevel, 52);
  EXPECT_EQ(session.firstName, "JANE");
  EXPECT_EQ(session.lastName, "ROE");
  EXPECT_EQ(session.userName, "JANE ROE");
  EXPECT_EQ(session.portSpeed, "19200");
  EXPECT_EQ(session.connectSpeed, "2400");
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.lastDateOn, "01/15/93");
  EXPECT_EQ(session.logonTime, "11:20");
  // The allowance of 45 minutes less the ten between 11:20 and 11:30.
  EXPECT_EQ(session.minutesLeft, 35);
  EXPECT_EQ(session.comPortText, "COM2");
  EXPECT_EQ(session.comPort, 1) << "the numeric value of COM2 is 0, raised to 1";
  EXPECT_EQ(session.nodeNumber, 3);
  EXPECT_TRUE(session.localDisplay);
  EXPECT_EQ(WriteBack(), std::string(kGtuserLine) + "\r\n");
}

struct LevelCase {
  char code;
  int32_t level;
};

// Checks both ends of each run of codes. Levels fall as the character rises: 'A' to 'Z' give 52 to
// 27, '0' to '9' give 62 to 53, 'a' to 'z' give 26 to 1, and '#' is above them all with 63.
TEST_F(GtuserTest, LevelCodes) {
  for (LevelCase c :
       {LevelCase{'A', 52}, LevelCase{'Z', 27}, LevelCase{'0', 62}, LevelCase{'9', 53},
        LevelCase{'a', 26}, LevelCase{'z', 1}, LevelCase{'#', 63}}) {
    std::string line = kGtuserLine;
    line[0] = c.code;
    Read("GTUSER.BBS", line);
    EXPECT_EQ(session.securityLevel, c.level) << c.code;
  }
}

// From 23:50 to 00:05 is 15 minutes. Plain subtraction gives 5 - 1430 = -1425, and only the 1440
// minutes of a day added to it make 15.
TEST_F(GtuserTest, ALogonBeforeMidnightCountsAcrossIt) {
  fake.SetTime(1996, 3, 13, 0, 5, 0);
  std::string line = kGtuserLine;
  // Works because the logon time is the last five characters of the line.
  line.replace(line.size() - 5, 5, "23:50");
  Read("GTUSER.BBS", line);
  EXPECT_EQ(session.minutesLeft, 45 - 15);
}

// A last name of ";" leaves SYSOP with two blanks behind it. The single configuration line is
// taken as the port, here a bare 2, and the node falls back to 1.
TEST_F(GtuserTest, SemicolonLastNameLocalSpeedAndMissingConfigurationLines) {
  dropFileInput.configExtraLines = {"2"};
  Read("GTUSER.BBS", "# SYSOP ; X LOCAL NONE 01/15/93 9999999 99999 08:00");
  EXPECT_EQ(session.userName, "SYSOP  ");
  EXPECT_EQ(session.connectSpeed, "LOCAL");
  EXPECT_FALSE(session.ansiEnabled);
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.nodeNumber, 1);
  EXPECT_EQ(session.minutesLeft, 32767) << "allowances beyond the field count as its largest";
}

// A full line has ten fields and so nine blanks. The first line here has no logon time and only
// eight blanks, so it fails just like the empty one.
TEST_F(GtuserTest, FewerThanNineBlanksFailWithLocation45) {
  for (const char* line : {"A JANE ROE X 19200 ANSI 01/15/93 60 45", "", "A", "A JANE ROE"}) {
    // All four lines share one fixture, so the session is reset before each.
    ResetSession();
    Fault fault = ReadFault("GTUSER.BBS", line);
    EXPECT_EQ(fault.code, kIllegalFunctionCall) << line;
    EXPECT_EQ(fault.location, 45) << line;
  }
}

}  // namespace
