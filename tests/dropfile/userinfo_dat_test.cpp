/*
 * Checks USERINFO.DAT, which is read together with a DOOR.SYS in the same directory. DOOR.SYS
 * supplies values such as city, node and security level, and USERINFO.DAT wins where both have
 * one, as with name and speed. SetUp writes a good DOOR.SYS for each test; some tests then replace
 * or delete it before reading. Only USERINFO.DAT is written back.
 */
#include "tests/dropfile/drop_file_fixture.h"

namespace {

// The first 20 lines of a DOOR.SYS: port, speed, ..., name, city, ..., level, times on.
std::vector<std::string> DoorSysBeside(const std::string& port) {
  return {port, "38400", "8",         "4",           "38400",    "Y",        "N",
          "N",  "N",     "DOOR NAME", "Springfield", "555-0100", "555-0101", "SECRET",
          "80", "17",    "01/15/93",  "0",           "30",       "GR"};
}

std::vector<std::string> FullUserinfo() {
  return {"Jane Roe", "14400", "K3",     "K4",     "Y",       "10:05 extra", "K7",
          "60",       "K9",    "10",     "-11",    "K12",     "13",          "K14",
          "JR",       "K16",   "170000", "180000", "01/02/96"};
}

std::vector<std::string> FullWrittenBack() {
  std::vector<std::string> lines = FullUserinfo();
  lines[7] = "45";
  return lines;
}

class UserinfoTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    WriteFile("DOOR.SYS", Joined(DoorSysBeside("COM1:")));
  }
};

TEST_F(UserinfoTest, ReadsOverTheDoorSysBesideItAndWritesOnlyItself) {
  EXPECT_EQ(RoundTrip("USERINFO.DAT", FullUserinfo()), Joined(FullWrittenBack()));
  EXPECT_EQ(ReadFile("DOOR.SYS"), Joined(DoorSysBeside("COM1:")));
  EXPECT_EQ(session.dropFileType, kUserinfoDat);
  // DOOR.SYS says DOOR NAME, 38400 and 30 minutes, so the name, speed and time left here show
  // which file won.
  EXPECT_EQ(session.userName, "Jane Roe");
  EXPECT_EQ(session.connectSpeed, "14400");
  EXPECT_TRUE(session.errorCorrected);
  EXPECT_EQ(session.logonTime, "10:05");
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_EQ(session.userAlias, "JR");
  EXPECT_EQ(session.lastNewFilesDate, "01/02/96");
  // From DOOR.SYS.
  EXPECT_EQ(session.securityLevel, 80);
  EXPECT_EQ(session.timesOn, 17);
  EXPECT_EQ(session.city, "Springfield");
  EXPECT_EQ(session.comPort, 1);
  EXPECT_EQ(session.nodeNumber, 4);
  EXPECT_TRUE(session.ansiEnabled);
}

TEST_F(UserinfoTest, SpeedOverABadDoorSysPortIsARemoteRunOnPortZero) {
  WriteFile("DOOR.SYS", Joined(DoorSysBeside("COM0:")));
  Read("USERINFO.DAT", FullUserinfo());
  // Port 0 alone does not make the run local: the speed from USERINFO.DAT still stands.
  EXPECT_EQ(session.comPort, 0);
  EXPECT_EQ(session.connectSpeed, "14400");
}

TEST_F(UserinfoTest, EighteenLinesGoBackAsNineteen) {
  std::vector<std::string> lines = FullUserinfo();
  lines.resize(18);
  std::vector<std::string> expected = FullWrittenBack();
  expected[18] = "";
  EXPECT_EQ(RoundTrip("USERINFO.DAT", lines), Joined(expected));
}

TEST_F(UserinfoTest, SixteenBitKeptNumberTooLargeIsOverflowAt75) {
  std::vector<std::string> lines = FullUserinfo();
  // 40000 exceeds 32767, the largest signed 16-bit value.
  lines[9] = "40000";
  Fault fault = ReadFault("USERINFO.DAT", Joined(lines));
  EXPECT_EQ(fault.code, kOverflow);
  EXPECT_EQ(fault.location, 75);
}

TEST_F(UserinfoTest, DoorSysFaultKeepsItsOwnLocation) {
  std::vector<std::string> doorSys = DoorSysBeside("COM1:");
  doorSys[2] = "99999";
  WriteFile("DOOR.SYS", Joined(doorSys));
  Fault fault = ReadFault("USERINFO.DAT", Joined(FullUserinfo()));
  EXPECT_EQ(fault.code, kOverflow);
  EXPECT_EQ(fault.location, 30);
}

TEST_F(UserinfoTest, WithoutDoorSysTheReadEndsWithLocation30) {
  // Removes the file SetUp wrote. The read then exits instead of returning, so the error is
  // checked in VESTRL.ERR.
  ASSERT_EQ(unlink("DOOR.SYS"), 0);
  WriteFile("USERINFO.DAT", Joined(FullUserinfo()));
  Name("USERINFO.DAT");
  ExpectExit([] { RunDropFileStep(ReadDropFile); });
  EXPECT_NE(ReadFile("VESTRL.ERR").find("ERROR #  53  in Line 30 "), std::string::npos)
      << ReadFile("VESTRL.ERR");
  EXPECT_EQ(session.dropFilePath, "USERINFO.DAT") << "the path is restored";
}

}  // namespace
