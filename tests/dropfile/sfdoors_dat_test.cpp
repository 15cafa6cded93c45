/*
 * Checks that SFDOORS.DAT is parsed into the shared session and written back with the right lines
 * changed. Tests start from one full 33-line sample, alter single entries and compare the round
 * trip with a matching expected copy. The vectors count from 0 while the case fields count from 1,
 * so line5 goes into lines[4]. SetUp sets the clock after the base fixture is ready, because the
 * expected date and logon minute come from it.
 */
#include "tests/dropfile/drop_file_fixture.h"

namespace {

// Entries such as K18 carry their own line number, so a line that moves or gets lost on the way
// back shows in the comparison.
std::vector<std::string> FullSfdoors() {
  return {"12",   "Jane Roe", "PW",   "Jane",     "2400",     "2",     "60",  "3600",  "C:\\SF",
          "TRUE", "50",       "4",    "8",        "90",       "37800", "600", "FALSE", "K18",
          "K19",  "K20",      "TRUE", "K22",      "K23",      "3",     "99",  "1",     "500",
          "20",   "300",      "1200", "555-0100", "Lakeside", "K33"};
}

std::vector<std::string> FullWrittenBack() {
  std::vector<std::string> lines = FullSfdoors();
  lines[6] = "45";
  return lines;
}

class SfdoorsTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    fake.SetTime(1996, 3, 12, 11, 20, 0);
  }
};

TEST_F(SfdoorsTest, ReadsItsLinesAndWritesThemBack) {
  EXPECT_EQ(RoundTrip("SFDOORS.DAT", FullSfdoors()), Joined(FullWrittenBack()));
  EXPECT_EQ(session.dropFileType, kSfdoorsDat);
  EXPECT_EQ(session.userRecord, 12);
  EXPECT_EQ(session.userName, "Jane Roe");
  EXPECT_EQ(session.firstName, "Jane");
  EXPECT_EQ(session.connectSpeed, "2400");
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_TRUE(session.graphicsTerminal);
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.minutesAllowed, 90);
  EXPECT_TRUE(session.errorCorrected);
  EXPECT_EQ(session.nodeNumber, 3);
  EXPECT_EQ(session.downloadK, 1200);
  EXPECT_EQ(session.city, "Lakeside");
  EXPECT_EQ(session.lastDateOn, "03-12-96");
  EXPECT_EQ(session.timesOn, 1);
  EXPECT_TRUE(session.localDisplay);
  // keptNumbers is indexed by file line, counted from 1: entry 16 is lines[15], 600.
  EXPECT_EQ(session.keptNumbers[16], 600);
}

TEST_F(SfdoorsTest, LogonSecondsGiveTheTimeWithoutLeadingZeros) {
  std::vector<std::string> lines = FullSfdoors();
  Read("SFDOORS.DAT", lines);
  // 37800 seconds after midnight is 10 * 3600 + 30 * 60, hence 10:30, although the clock reads
  // 11:20.
  EXPECT_EQ(session.logonTime, "10:30");
  EXPECT_EQ(session.logonMinute, 11 * 60 + 20) << "the minute stays the clock's";

  // 32700 seconds: neither part is padded, so the text is 9:5 and not 09:05.
  lines[14] = std::to_string(9 * 3600 + 5 * 60);
  ResetSession();
  Read("SFDOORS.DAT", lines);
  EXPECT_EQ(session.logonTime, "9:5");
}

struct FlagCase {
  const char* name;
  const char* line5;
  const char* line21;
  const char* connectSpeed;
  int16_t errorCorrected;
  const char* written5;
  const char* written21;
};

class SfdoorsLineTest : public SfdoorsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SfdoorsLineTest, SpeedAndTrueFalseLines) {
  std::vector<std::string> lines = FullSfdoors();
  lines[4] = GetParam().line5;
  lines[20] = GetParam().line21;
  std::vector<std::string> expected = FullWrittenBack();
  expected[4] = GetParam().written5;
  expected[20] = GetParam().written21;
  EXPECT_EQ(RoundTrip("SFDOORS.DAT", lines), Joined(expected));
  EXPECT_EQ(session.connectSpeed, GetParam().connectSpeed);
  EXPECT_EQ(session.errorCorrected, GetParam().errorCorrected);
}

// Both lines are normalised on the way back. A speed of 0 or LOCAL becomes LOCAL in the session
// and 0 in the file; TRUE matches in either case, and other text, such as Y, counts as false and
// is written as FALSE.
INSTANTIATE_TEST_SUITE_P(
    Lines, SfdoorsLineTest,
    ::testing::Values(FlagCase{"ZeroIsLocal", "0", "TRUE", "LOCAL", 1, "0", "TRUE"},
                      FlagCase{"LocalText", "LOCAL", "TRUE", "LOCAL", 1, "0", "TRUE"},
                      FlagCase{"LowerCaseTrue", "2400", "true", "2400", 1, "2400", "TRUE"},
                      FlagCase{"False", "2400", "FALSE", "2400", 0, "2400", "FALSE"},
                      FlagCase{"Other", "2400", "Y", "2400", 0, "2400", "FALSE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SfdoorsTest, ThirtyTwoLinesGoBackAsThirtyTwo) {
  std::vector<std::string> lines = FullSfdoors();
  // Drops K33, so the city is the last line; the writer must not pad the file back to 33 lines.
  lines.resize(32);
  std::vector<std::string> expected = FullWrittenBack();
  expected.resize(32);
  EXPECT_EQ(RoundTrip("SFDOORS.DAT", lines), Joined(expected));
}

// Real SFDOORS.DAT files run to 39 lines: the six after line 33 go back as they came.
TEST_F(SfdoorsTest, ThirtyNineLinesKeepTheirLastSix) {
  std::vector<std::string> lines = FullSfdoors();
  lines[32] = "";
  for (const char* extra : {"0", "", " padded ", "C:\\SF\\", "X", "0"}) lines.push_back(extra);
  std::vector<std::string> expected = FullWrittenBack();
  expected[32] = "";
  expected.insert(expected.end(), lines.begin() + 33, lines.end());
  EXPECT_EQ(RoundTrip("SFDOORS.DAT", lines), Joined(expected));
}

}  // namespace
