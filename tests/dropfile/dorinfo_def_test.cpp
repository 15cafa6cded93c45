/*
 * Reads a 13-line DORINFO file into the session and writes it back, comparing fields and bytes.
 * The fixture names the file, reads it and writes it with 45 minutes left unless told otherwise;
 * each test alters lines of FullDorinfo and the matching ones of FullWrittenBack. The name matters
 * as much as the content, because the node number comes from it.
 */
#include "tests/dropfile/drop_file_fixture.h"

namespace {

std::vector<std::string> FullDorinfo() {
  return {"The Board", "Sam", "Sysop", "COM2", "2400 BAUD,N,8,1", "0", "John", "Doe", "Lakeside",
          "1",         "100", "60",    "-1"};
}

std::vector<std::string> FullWrittenBack() {
  std::vector<std::string> lines = FullDorinfo();
  lines[10] = " 100";
  lines[11] = " 45";
  return lines;
}

using DorinfoTest = DropFileTest;

TEST_F(DorinfoTest, ReadsItsLinesAndWritesNumbersAfterABlank) {
  // The file has no logon time, so the read takes it from this clock: 09:07 is minute 9 * 60 + 7 =
  // 547.
  fake.SetTime(1996, 3, 12, 9, 7, 30);
  EXPECT_EQ(RoundTrip("DORINFO1.DEF", FullDorinfo()), Joined(FullWrittenBack()));
  EXPECT_EQ(session.dropFileType, kDorinfoDef);
  EXPECT_EQ(session.bbsName, "The Board");
  EXPECT_EQ(session.dropSysopFirstName, "Sam");
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.connectSpeed, "2400");
  EXPECT_EQ(session.portSpeed, "2400");
  EXPECT_EQ(session.userName, "John Doe");
  EXPECT_EQ(session.firstName, "John");
  EXPECT_EQ(session.lastName, "Doe");
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.securityLevel, 100);
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_EQ(session.nodeNumber, 1);
  EXPECT_EQ(session.logonTime, "09:07");
  EXPECT_EQ(session.logonMinute, 547);
  // No line supplies the call count or the last date; the reader sets these two values itself.
  EXPECT_EQ(session.timesOn, 1);
  EXPECT_EQ(session.lastDateOn, "01-01-80");
}

// COM0 goes back as COM0. COM16 is out of range, becomes port 0 and is written as COM0 too,
// whereas DOOR.SYS returns its port text as read.
TEST_F(DorinfoTest, ComZeroIsLocalAndGoesBackAsComZero) {
  std::vector<std::string> lines = FullDorinfo();
  lines[3] = "COM0";
  Read("DORINFO1.DEF", lines);
  EXPECT_EQ(session.connectSpeed, "LOCAL");
  EXPECT_EQ(session.comPort, 0);
  session.localMode = true;  // as the start-up completes a LOCAL speed
  std::vector<std::string> expected = FullWrittenBack();
  expected[3] = "COM0";
  EXPECT_EQ(WriteBack(), Joined(expected));

  lines[3] = "COM16";
  ResetSession();
  Read("DORINFO1.DEF", lines);
  session.localMode = true;
  EXPECT_EQ(WriteBack(), Joined(expected));
}

TEST_F(DorinfoTest, NegativeNumbersHaveNoBlankAndAnEmptyLine13EndsTheFile) {
  std::vector<std::string> lines = FullDorinfo();
  lines[10] = "-5";
  lines[12] = "";
  std::vector<std::string> expected = FullWrittenBack();
  expected[10] = "-5";
  expected.resize(12);
  EXPECT_EQ(RoundTrip("DORINFO1.DEF", lines), Joined(expected));
}

TEST_F(DorinfoTest, TwelveLineFileGoesBackWithTwelve) {
  std::vector<std::string> lines = FullDorinfo();
  lines.resize(12);
  std::vector<std::string> expected = FullWrittenBack();
  expected.resize(12);
  EXPECT_EQ(RoundTrip("DORINFO1.DEF", lines), Joined(expected));
}

struct SpeedCase {
  const char* name;
  const char* line5;
  const char* connectSpeed;
};

class DorinfoSpeedTest : public DropFileTest, public ::testing::WithParamInterface<SpeedCase> {};

// "2400 BAUD,N,8,1" is cut at its first blank and gives 2400 for both speeds. A bare 57600 has no
// blank and gives an empty speed, yet the line still goes back whole.
TEST_P(DorinfoSpeedTest, SpeedIsThePartBeforeTheFirstBlank) {
  std::vector<std::string> lines = FullDorinfo();
  lines[4] = GetParam().line5;
  std::vector<std::string> expected = FullWrittenBack();
  expected[4] = GetParam().line5;
  EXPECT_EQ(RoundTrip("DORINFO1.DEF", lines), Joined(expected));
  EXPECT_EQ(session.connectSpeed, GetParam().connectSpeed);
  EXPECT_EQ(session.portSpeed, GetParam().connectSpeed);
}

INSTANTIATE_TEST_SUITE_P(Speeds, DorinfoSpeedTest,
                         ::testing::Values(SpeedCase{"Baud", "2400 BAUD,N,8,1", "2400"},
                                           SpeedCase{"Reliable", "19200 BAUD-R,N,8,1", "19200"},
                                           SpeedCase{"ZeroBaud", "0 BAUD,N,8,1", "0"},
                                           SpeedCase{"BareNumber", "57600", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NodeCase {
  const char* name;
  const char* file;
  int16_t node;
};

class DorinfoNodeTest : public DropFileTest, public ::testing::WithParamInterface<NodeCase> {};

// The character before .DEF is read as a hexadecimal digit in either case: 3 is node 3, A is 10
// and f is 15. A zero or no digit gives node 1.
TEST_P(DorinfoNodeTest, NodeFromTheName) {
  Read(GetParam().file, FullDorinfo());
  EXPECT_EQ(session.nodeNumber, GetParam().node);
}

INSTANTIATE_TEST_SUITE_P(Nodes, DorinfoNodeTest,
                         ::testing::Values(NodeCase{"Digit", "DORINFO3.DEF", 3},
                                           NodeCase{"Zero", "DORINFO0.DEF", 1},
                                           NodeCase{"HexLetter", "DORINFOA.DEF", 10},
                                           NodeCase{"HexF", "dorinfof.def", 15},
                                           NodeCase{"NoDigit", "DORINFO.DEF", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
