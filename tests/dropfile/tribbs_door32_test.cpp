/*
 * Checks two formats that fill the same session but are treated differently afterwards. TRIBBS.SYS
 * is read and written back, so its tests compare a round trip with an expected copy of the input.
 * DOOR32.SYS stays as it was on disk; what matters there is the link LinkNamedByDropFile picks
 * from the comm type and handle. That call works on what the last read left in the session, so a
 * read has to come first. A type or handle it can't use ends the run inside RunDropFileStep with
 * one diagnostic.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/dropfile/drop_file_fixture.h"

namespace {

std::vector<std::string> FullTribbs() {
  return {"12",    "Jane Roe", " pass ",   "50",       " Y ",       " Y ",
          "60",    "555-0100", "Lakeside", "01/02/70", "3",         "2",
          "14400", "38400",    "K15",      " Y",       "The Board", " Sam Sysop "};
}

std::vector<std::string> FullWrittenBack() {
  std::vector<std::string> lines = FullTribbs();
  lines[4] = "Y";
  lines[5] = "Y";
  // The time left goes back as 45, not as the 60 that was read.
  lines[6] = "45";
  lines[15] = "Y";
  lines[17] = "Sam Sysop";
  return lines;
}

class TribbsTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    // These names differ from the sysop in the sample, so a test can tell which of the three the
    // drop file replaced.
    session.configSysopName = "Conf Name";
    session.configSysopFirstName = "Conf";
    session.configSysopLastName = "Name";
  }
};

TEST_F(TribbsTest, TrimsOnlyItsPaddedLinesAndWritesAll18Back) {
  fake.SetTime(1996, 3, 12, 9, 7, 30);
  EXPECT_EQ(RoundTrip("TRIBBS.SYS", FullTribbs()), Joined(FullWrittenBack()));
  EXPECT_EQ(session.dropFileType, kTribbsSys);
  EXPECT_EQ(session.userRecord, 12);
  EXPECT_EQ(session.userName, "Jane Roe");
  EXPECT_EQ(session.firstName, "Jane");
  EXPECT_EQ(session.password, " pass ");
  EXPECT_EQ(session.expertMode, "Y");
  EXPECT_TRUE(session.graphicsTerminal);
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_EQ(session.nodeNumber, 3);
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.connectSpeed, "14400");
  EXPECT_EQ(session.portSpeed, "38400");
  EXPECT_TRUE(session.errorCorrected);
  EXPECT_EQ(session.bbsName, "The Board");
  EXPECT_EQ(session.configSysopName, "Sam Sysop");
  EXPECT_EQ(session.configSysopFirstName, "Sam");
  EXPECT_EQ(session.configSysopLastName, "Sysop");
  EXPECT_EQ(session.logonTime, "09:07");
  EXPECT_EQ(session.timesOn, 1);
  EXPECT_EQ(session.lastDateOn, "01-01-80");
}

struct SpeedCase {
  const char* name;
  const char* line13;
  const char* line14;
  const char* connectSpeed;
  const char* portSpeed;
  const char* written14;
};

class TribbsSpeedTest : public TribbsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(TribbsSpeedTest, ZeroSpeeds) {
  std::vector<std::string> lines = FullTribbs();
  lines[12] = GetParam().line13;
  lines[13] = GetParam().line14;
  std::vector<std::string> expected = FullWrittenBack();
  expected[12] = GetParam().line13;
  expected[13] = GetParam().written14;
  EXPECT_EQ(RoundTrip("TRIBBS.SYS", lines), Joined(expected));
  EXPECT_EQ(session.connectSpeed, GetParam().connectSpeed);
  EXPECT_EQ(session.portSpeed, GetParam().portSpeed);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TribbsSpeedTest,
                         ::testing::Values(SpeedCase{"BothZero", "0", "0", "LOCAL", "LOCAL", "0"},
                                           SpeedCase{"PortAtConnectSpeed", "2400", "0", "2400",
                                                     "2400", "2400"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TribbsTest, OneWordSysopReplacesOnlyTheFullName) {
  std::vector<std::string> lines = FullTribbs();
  lines[17] = "Sam";
  Read("TRIBBS.SYS", lines);
  EXPECT_EQ(session.configSysopName, "Sam");
  // One word can't be split into first and last name, so these two keep their configured values
  // although the full name has changed.
  EXPECT_EQ(session.configSysopFirstName, "Conf");
  EXPECT_EQ(session.configSysopLastName, "Name");
}

TEST_F(TribbsTest, LeadingBlankNameHasNoFirstNameAndGoesBackAsRead) {
  std::vector<std::string> lines = FullTribbs();
  // The first name is what stands before the first blank, which is nothing here.
  lines[1] = " Jane Roe";
  std::vector<std::string> expected = FullWrittenBack();
  expected[1] = " Jane Roe";
  Read("TRIBBS.SYS", lines);
  EXPECT_EQ(session.firstName, "");
  session.userName = "JANE ROE";  // as the poll keeps it
  EXPECT_EQ(WriteBack(), Joined(expected));
}

TEST_F(TribbsTest, NineteenAndTwentyLineFilesKeepTheirLastLines) {
  std::vector<std::string> lines = FullTribbs();
  lines.push_back(" 19 as read ");
  lines.push_back("");
  std::vector<std::string> expected = FullWrittenBack();
  expected.push_back(" 19 as read ");
  expected.push_back("");
  EXPECT_EQ(RoundTrip("TRIBBS.SYS", lines), Joined(expected));
  // The same data without its empty twentieth line. The session is reset first, so nothing kept
  // from the 20-line read can reach the 19-line file.
  lines.pop_back();
  expected.pop_back();
  ResetSession();
  EXPECT_EQ(RoundTrip("TRIBBS.SYS", lines), Joined(expected));
}

std::vector<std::string> Door32(const std::string& type, const std::string& handle) {
  return {type, handle, "115200", "Some BBS 1.0", "17", "Jane Roe", "JR", "50", "60", "3", "4"};
}

class Door32Test : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    fake.SetTime(1996, 3, 12, 9, 7, 30);
  }
  // Resetting before each read keeps one case's speed and port, such as LOCAL and 0, from leaking
  // into the next. The result is empty when the drop file names no link.
  std::optional<LinkChoice> LinkOf(const std::string& type, const std::string& handle) {
    ResetSession();
    Read("DOOR32.SYS", Door32(type, handle));
    return LinkNamedByDropFile();
  }
};

TEST_F(Door32Test, ReadsItsLinesAndIsNeverWrittenBack) {
  Read("DOOR32.SYS", Door32("1", "1234"));
  EXPECT_EQ(session.dropFileType, kDoor32Sys);
  EXPECT_EQ(session.connectSpeed, "115200");
  EXPECT_EQ(session.userRecord, 17);
  EXPECT_EQ(session.userName, "Jane Roe");
  EXPECT_EQ(session.userAlias, "JR");
  EXPECT_EQ(session.securityLevel, 50);
  EXPECT_EQ(session.minutesLeft, 60);
  EXPECT_TRUE(session.graphicsTerminal);
  EXPECT_TRUE(session.ansiEnabled);
  EXPECT_EQ(session.nodeNumber, 4);
  EXPECT_EQ(session.comPort, 1);
  EXPECT_EQ(session.logonTime, "09:07");
  // Even the time left stays 60 here, where the TRIBBS.SYS round trip turns it into 45.
  EXPECT_EQ(WriteBack(), Joined(Door32("1", "1234")));
}

TEST_F(Door32Test, EmulationBelowRipIsNoGraphicsTerminal) {
  std::vector<std::string> lines = Door32("1", "0");
  // Emulation 3 in the sample sets both flags, 1 sets ANSI alone and 0 sets neither. The session
  // is not reset between the reads, so the second one has to clear ansiEnabled itself.
  lines[9] = "1";
  Read("DOOR32.SYS", lines);
  EXPECT_FALSE(session.graphicsTerminal);
  EXPECT_TRUE(session.ansiEnabled);
  lines[9] = "0";
  Read("DOOR32.SYS", lines);
  EXPECT_FALSE(session.ansiEnabled);
}

TEST_F(Door32Test, CommTypeNamesTheLink) {
  std::optional<LinkChoice> local = LinkOf("0", "0");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->kind, LinkKind::kNone);
  EXPECT_EQ(session.connectSpeed, "LOCAL");
  EXPECT_EQ(session.comPort, 0);

  std::optional<LinkChoice> serial = LinkOf("1", "5432");
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->kind, LinkKind::kSerial);
  EXPECT_EQ(session.comPort, 1);

  // With comm type 2 a handle of 0 or below means standard input and output, and the run still
  // counts as remote.
  for (const char* handle : {"0", "-1"}) {
    std::optional<LinkChoice> stdio = LinkOf("2", handle);
    ASSERT_TRUE(stdio);
    EXPECT_EQ(stdio->kind, LinkKind::kStdio) << handle;
    EXPECT_NE(session.connectSpeed, "LOCAL");
  }

  // The handle has to be an open socket while LinkOf runs. Both ends are closed before the
  // assertions, so a failure leaks no descriptor; after that pair[1] is compared as a plain
  // number.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::optional<LinkChoice> socket = LinkOf("2", std::to_string(pair[1]));
  close(pair[0]);
  close(pair[1]);
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->kind, LinkKind::kTelnetSocket);
  EXPECT_EQ(socket->descriptor, pair[1]);
  EXPECT_TRUE(fake.diagnostics.empty());
}

TEST_F(Door32Test, HandleThatIsNoSocketIsTheConfigurationError) {
  WriteFile("plain", "x");
  int file = open("plain", O_RDONLY);
  // Below 3 the file would have taken a standard stream's number and no longer be a case distinct
  // from handles 1 and 2.
  ASSERT_GE(file, 3);
  // A positive handle must be a socket: the output streams, an open regular file and a number not
  // expected to be open are all refused, with the handle named in the message.
  for (const std::string& handle :
       {std::string("1"), std::string("2"), std::to_string(file), std::string("999")}) {
    Read("DOOR32.SYS", Door32("2", handle));
    // Cleared on every pass, so the size check below counts this handle's messages alone.
    fake.diagnostics.clear();
    ExpectExit([] { RunDropFileStep([] { LinkNamedByDropFile(); }); });
    ASSERT_EQ(fake.diagnostics.size(), 1u) << handle;
    EXPECT_EQ(fake.diagnostics[0],
              "drop file DOOR32.SYS: comm handle " + handle + " is not an inherited socket");
  }
  close(file);
  EXPECT_NE(fake.Screen().Dump().find("GTUSER.BBS, TRIBBS.SYS, or DOOR32.SYS."), std::string::npos);
}

// A comm type of none of the three kinds is held as its number, which the refusal names.
TEST_F(Door32Test, CommTypeOfNoKindIsTheConfigurationError) {
  // A type of -1 is refused, unlike a handle of -1, which selects standard input and output.
  for (const char* type : {"3", "-1"}) {
    Read("DOOR32.SYS", Door32(type, "0"));
    fake.diagnostics.clear();
    ExpectExit([] { RunDropFileStep([] { LinkNamedByDropFile(); }); });
    ASSERT_EQ(fake.diagnostics.size(), 1u) << type;
    EXPECT_EQ(fake.diagnostics[0],
              std::string("drop file DOOR32.SYS: comm type ") + type + " is none of 0, 1, 2");
  }
}

// An empty optional means the format has no say about the link, which differs from
// LinkKind::kNone, the answer for a local DOOR32.SYS.
TEST_F(Door32Test, OtherFormatsNameNoLink) {
  WriteFile("CHAIN.TXT", "");
  Name("CHAIN.TXT");
  ReadDropFile();
  EXPECT_FALSE(LinkNamedByDropFile());
}

}  // namespace
