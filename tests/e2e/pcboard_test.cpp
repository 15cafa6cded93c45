// The real door started by a PCBoard-style BBS: on PCBOARD.SYS with PCBOARD.DAT and the
// user file, and on USERS.SYS. The caller plays, leaves, and the BBS finds its files
// updated, byte for byte where the door owns them and untouched everywhere else.
#include <cstdio>
#include <ctime>

#include "tests/dropfile/pcboard_images.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

int MinuteOfDayNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 60 + local.tm_min;
}

std::string ClockMinutes(int minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
  return text;
}

class PcboardE2eTest : public E2eTest {
 protected:
  // PCBOARD.SYS, PCBOARD.DAT naming the user file by its DOS path, the user file, and
  // USERS.SYS when `usersSys`; the configuration file names `drop`.
  std::string ArrangeBbs(const std::string& drop, bool usersSys) {
    dir.Write("PCBOARD.SYS", PcbSysImage().Bytes());
    dir.Write("PCBOARD.DAT", PcboardDatText("C:\\PCB\\MAIN\\USERS"));
    dir.Write("USERS", UserFileBytes());
    if (usersSys) dir.Write("USERS.SYS", UsersSysImage().Bytes());
    dir.Write("tallymo.cfg", CrLfText({dir.PathOf(drop), "Tallymo Test BBS", "Sam", "Sysop"}));
    startMinute_ = MinuteOfDayNow();
    return dir.PathOf("tallymo.cfg");
  }

  // PCBOARD.SYS as the door must leave it: the minutes used since 08:30 and the minutes
  // left, each allowing for a minute boundary during the run; every other byte as given.
  std::string PcbSysProblem(Image expected) {
    std::string written = dir.Read("PCBOARD.SYS");
    if (written.size() != expected.Size())
      return "PCBOARD.SYS has " + std::to_string(written.size());
    for (int minute = startMinute_; minute <= MinuteOfDayNow(); ++minute) {
      for (int left : {60, 59}) {
        Image candidate = expected;
        candidate.Int16(54, (minute - 510 + 1440) % 1440).Int16(109, left);
        if (candidate.Bytes() == written) return "";
      }
    }
    return FirstDifference(written, expected.Int16(109, 60).Bytes());
  }

  // USERS.SYS as the door must leave it: `asRead` with the door's fields of this caller,
  // the time of the exit allowing for a minute boundary.
  std::string UsersSysProblem(Image asRead) {
    std::string written = dir.Read("USERS.SYS");
    if (written.size() < 140) return "USERS.SYS has " + std::to_string(written.size());
    std::string exitTime = written.substr(134, 6);
    int endMinute = MinuteOfDayNow();
    if (exitTime != ClockMinutes(startMinute_) + " " && exitTime != ClockMinutes(endMinute) + " ")
      return "exit time " + exitTime;
    asRead.Byte(39, 1).Int16(222, 35063).Int32(250, -4096).Int32(254, -32767);
    return FirstDifference(written, asRead.Text(134, exitTime).Bytes());
  }

  int startMinute_ = 0;
};

TEST_F(PcboardE2eTest, PcboardSysCallerVotesAndTheBbsGetsItsFilesBack) {
  std::vector<int> tallies = Tallies(dir.Read("votes.dat"));
  auto door = StartWith(ArrangeBbs("PCBOARD.SYS", false), CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  auto press = [&](const char* key) {
    door->Consume();
    EXPECT_TRUE(door->Send(key)) << "the door stopped taking keys before " << key;
  };
  press("C");
  ASSERT_EQ(Expect(*door, "title", files.Wire("vote1.rip")), "");
  press(" ");
  ASSERT_EQ(ExpectMenu(*door, files, tallies), "");
  press("V");
  ASSERT_EQ(Expect(*door, "ballot", files.Wire("vote5.rip")), "");
  press("1");
  ASSERT_EQ(Expect(*door, "thank-you screen", files.Wire("vote7.rip")), "");
  press(" ");
  tallies[0] += 1;
  ASSERT_EQ(ExpectMenu(*door, files, tallies), "");
  door->Consume();
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();

  EXPECT_NE(dir.Read("voters.dat").find("JOHN Q PUBLIC\r\n"), std::string::npos);
  // The name at 84 goes back as the BBS wrote it; the language extension without its blank.
  EXPECT_EQ(PcbSysProblem(PcbSysImage().Text(80, ".SP ")), "");
  // Format 1 changes nothing of the caller's record here: the user file is as it was.
  EXPECT_EQ(FirstDifference(dir.Read("USERS"), UserFileBytes()), "");
  EXPECT_FALSE(dir.Exists("VESTRL.ERR"));
}

TEST_F(PcboardE2eTest, UsersSysCallerLeavesAndAllThreeFilesAreUpdated) {
  auto door = StartWith(ArrangeBbs("USERS.SYS", true), CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  door->Consume();
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();

  EXPECT_EQ(PcbSysProblem(PcbSysImage()), "");
  Image record = UserRecordImage(2);
  record.Text(25, "Shelbyville", 24).Text(61, "217-555-0202", 13).Text(74, "217-555-0299", 13);
  record.Text(98, "Y").Text(99, "X").Byte(107, 30).Int16(108, 99).Byte(110, 24);
  record.Int16(111, -2).Int16(113, 9).Text(123, "Votes often", 30);
  std::string users = UserFileBytes();
  users.replace(400, 400, record.Bytes());
  EXPECT_EQ(FirstDifference(dir.Read("USERS"), users), "");
  EXPECT_EQ(UsersSysProblem(UsersSysImage().Text(259, "Johnny", 26)), "");
}

// The layout one BBS writes: version 1530 in 258 bytes, a header giving a 218-byte fixed
// record and no conference areas or bit fields, so no alias. It goes back at 258 bytes.
TEST_F(PcboardE2eTest, UsersSysOfAFixedRecordAloneIsReadAndWrittenBackAtItsSize) {
  std::string config = ArrangeBbs("USERS.SYS", true);
  Image asWritten = UsersSysImage(1530, 258).Int16(6, 218);
  dir.Write("USERS.SYS", asWritten.Bytes());
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  EXPECT_EQ(UsersSysProblem(asWritten), "");
  EXPECT_FALSE(dir.Exists("VESTRL.ERR"));
}

// A side file at fault is the one the sysop's line names: here PCBOARD.DAT cut to 28
// lines, and the user file that its line 29 names but that is not there.
TEST_F(PcboardE2eTest, SideFileAtFaultIsNamed) {
  std::string config = ArrangeBbs("PCBOARD.SYS", false);
  std::string dat = PcboardDatText("C:\\PCB\\MAIN\\USERS");
  dir.Write("PCBOARD.DAT", dat.substr(0, dat.find("value 28\r\n") + 10));
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  EXPECT_EQ(door->WaitExit(20), 0);
  EXPECT_NE(door->ErrorOutput().find("tallymo: file " + dir.PathOf("PCBOARD.DAT") +
                                     ": ends before the lines the door needs (error 62, Input "
                                     "Past End)\n"),
            std::string::npos)
      << door->ErrorOutput();

  dir.Write("PCBOARD.DAT", dat);
  dir.Remove("USERS");
  dir.Remove("VESTRL.ERR");
  door = StartWith(config, CallerLink::kTelnetSocket);
  EXPECT_EQ(door->WaitExit(20), 0);
  EXPECT_NE(dir.Read("VESTRL.ERR")
                .find("tallymo: user file C:\\PCB\\MAIN\\USERS (PCBOARD.DAT "
                      "line 29): not found (error 53, File not found)\r\n"),
            std::string::npos)
      << dir.Read("VESTRL.ERR");
}

}  // namespace
