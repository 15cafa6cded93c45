/*
 * Puts CALLINFO.BBS lines through the drop file reader, checks the session fields they fill, and
 * compares the text written back. FullCallinfo is the complete input and FullWrittenBack the
 * matching output; a test changes or cuts both in step, so only the behaviour in question differs.
 * The session belongs to the fixture and links the two halves: Read fills it, a test may adjust
 * it, and WriteBack makes the file from it. Shorter files are accepted and go back filled up to 36
 * lines.
 */
#include "tests/dropfile/drop_file_fixture.h"

namespace {

std::vector<std::string> FullCallinfo() {
  return {"Jane Roe", "3",   "Lakeside", "50",     "60",       "COLOR",
          "PW",       "12",  "7",        "K10",    "10:15 am", "1,2",
          "3",        "500", "20",       "600",    "555-0100", "12/24/93 10:15",
          "N",        "Z",   "12/20/93", "9",      "24",       "K24",
          "4",        "8",   "K27",      "REMOTE", "COM2",     "01/02/70",
          "38400",    "K32", "MNP5",     "K34",    "2",        "K36"};
}

// What goes back with 45 minutes left after 5 minutes used.
std::vector<std::string> FullWrittenBack() {
  std::vector<std::string> lines = FullCallinfo();
  lines[4] = "45";
  lines[8] = "5";
  return lines;
}

class CallinfoTest : public DropFileTest {
 protected:
  std::string RoundTrip(const std::vector<std::string>& lines) {
    Read("CALLINFO.BBS", lines);
    session.minutesUsed = 5;
    return WriteBack();
  }
};

TEST_F(CallinfoTest, ReadsItsLinesAndWritesAll36Back) {
  EXPECT_EQ(RoundTrip(FullCallinfo()), Joined(FullWrittenBack()));
  EXPECT_EQ(session.dropFileType, kCallinfoBbs);
  EXPECT_EQ(session.userName, "Jane Roe");
  EXPECT_EQ(session.connectSpeed, "9600");
  EXPECT_EQ(session.city, "Lakeside");
  EXPECT_EQ(session.securityLevel, 50);
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.userRecord, 12);
  EXPECT_EQ(session.logonTime, "10:15");
  EXPECT_EQ(session.logonMinute, 615);
  EXPECT_EQ(session.lastDateOn, "12-24-93");
  EXPECT_EQ(session.maxDailyDownloadK, 500);
  EXPECT_EQ(session.timesOn, 9);
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.portSpeed, "38400");
  EXPECT_TRUE(session.errorCorrected);
  EXPECT_EQ(session.nodeNumber, 2);
  EXPECT_TRUE(session.localDisplay);
  EXPECT_EQ(session.keptNumbers[16], 600);
}

struct SpeedCase {
  const char* name;
  const char* line2;
  const char* line28;
  const char* connectSpeed;
  const char* written2;
};

// WithParamInterface only adds the parameter. TestWithParam would bring a second ::testing::Test
// base next to the one from the fixture.
class CallinfoSpeedTest : public CallinfoTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(CallinfoSpeedTest, CodeTableBothWays) {
  std::vector<std::string> lines = FullCallinfo();
  lines[1] = GetParam().line2;
  lines[27] = GetParam().line28;
  std::vector<std::string> expected = FullWrittenBack();
  expected[1] = GetParam().written2;
  expected[27] = GetParam().line28;
  EXPECT_EQ(RoundTrip(lines), Joined(expected));
  EXPECT_EQ(session.connectSpeed, GetParam().connectSpeed);
}

INSTANTIATE_TEST_SUITE_P(Speeds, CallinfoSpeedTest,
                         ::testing::Values(SpeedCase{"Code3", "3", "REMOTE", "9600", "3"},
                                           SpeedCase{"Code0", "0", "REMOTE", "2400", "0"},
                                           SpeedCase{"SpeedInsteadOfCode", "2400", "REMOTE", "2400",
                                                     "0"},
                                           SpeedCase{"CodeOutsideTable", "6", "REMOTE", "6", "6"},
                                           SpeedCase{"Code7", "7", "REMOTE", "7", "7"},
                                           SpeedCase{"LocalLine28", "3", "local", "LOCAL", "5"},
                                           SpeedCase{"Code5", "5", "REMOTE", "LOCAL", "5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallinfoTest, ThirtyLinesGetNodeOneAndGoBackAs36) {
  std::vector<std::string> lines = FullCallinfo();
  lines.resize(30);
  std::vector<std::string> expected = FullWrittenBack();
  expected.resize(30);
  for (const char* line : {"", "", "", "", "1", ""}) expected.push_back(line);
  EXPECT_EQ(RoundTrip(lines), Joined(expected));
  EXPECT_EQ(session.nodeNumber, 1);
  EXPECT_FALSE(session.errorCorrected);
}

TEST_F(CallinfoTest, ThirtyOneLinesWithoutANodeLine) {
  std::vector<std::string> lines = FullCallinfo();
  lines.resize(31);
  std::vector<std::string> expected = FullWrittenBack();
  expected.resize(31);
  for (const char* line : {"", "", "", "1", ""}) expected.push_back(line);
  EXPECT_EQ(RoundTrip(lines), Joined(expected));
  EXPECT_EQ(session.portSpeed, "38400");
}

struct PortCase {
  const char* name;
  const char* line29;
  int16_t comPort;
  const char* connectSpeed;
};

class CallinfoPortTest : public CallinfoTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(CallinfoPortTest, PortLine) {
  std::vector<std::string> lines = FullCallinfo();
  lines[28] = GetParam().line29;
  Read("CALLINFO.BBS", lines);
  EXPECT_EQ(session.comPort, GetParam().comPort);
  EXPECT_EQ(session.connectSpeed, GetParam().connectSpeed);
  // The text of the line is kept as it was, even where no port number came out of it.
  EXPECT_EQ(session.comPortText, GetParam().line29);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, CallinfoPortTest,
    ::testing::Values(PortCase{"Com2", "COM2", 2, "9600"}, PortCase{"BareDigit", "2", 2, "9600"},
                      PortCase{"Com0", "COM0", 0, "LOCAL"}, PortCase{"BareZero", "0", 0, "LOCAL"},
                      PortCase{"Com16", "COM16", 0, "LOCAL"}, PortCase{"Empty", "", 0, "LOCAL"}),
    [](const auto& info) { return std::string(info.param.name); });

// Some BBSes comment their lines; the leading number is still the value.
TEST_F(CallinfoTest, CommentedNumberLine) {
  std::vector<std::string> lines = FullCallinfo();
  lines[21] = "8  { Databits }";
  Read("CALLINFO.BBS", lines);
  EXPECT_EQ(session.timesOn, 8);
}

}  // namespace
