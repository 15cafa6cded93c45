// The door as real BBS hosts start it: the links, words and files they use, and what a
// sysop finds when something is wrong.
#include "tests/e2e/e2e_fixture.h"

namespace {

// A DOOR32.SYS naming the caller's socket (descriptor 5) on a host that does the telnet
// itself: with -RAW the socket carries plain bytes, so 0xFF is a key of the caller's (one
// the door ignores) and the key after it is not taken for a telnet command.
TEST_F(E2eTest, RawWordMakesTheDoor32SocketPlainBytes) {
  std::string config = AddCaller(dir, caller);
  dir.Write("DOOR32.SYS", CrLfText({"2", "5", "38400", "BBS", "7", "John Q Public", "JQP", "100",
                                    "60", "3", "1"}));
  dir.Write("tallymo.cfg", CrLfText({dir.PathOf("DOOR32.SYS"), "BBS", "Sam", "Sysop"}));
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kRawSocket);
  launch.linkWord = false;
  launch.args.push_back("-RAW");
  DoorProcess door(launch);
  ASSERT_EQ(Expect(door, "RIP question", kRipQuestion), "") << door.ErrorOutput();
  ASSERT_TRUE(door.SendRaw("C"));
  ASSERT_EQ(Expect(door, "title screen", files.Wire("vote1.rip")), "");
  ASSERT_TRUE(door.SendRaw("\xff "));  // on a telnet link, one command of two bytes
  EXPECT_EQ(ExpectMenu(door, files, {}), "");
  EXPECT_EQ(door.ReceivedRaw().find('\xff'), std::string::npos) << "no telnet on a plain link";
  door.HangUp();
  EXPECT_EQ(door.WaitExit(10), 0);
}

// Another node's vote lands while this caller is at the menu: the next drawing of the
// menu shows it.
TEST_F(E2eTest, MenuShowsTheCountsAsTheyStandWhenDrawn) {
  std::vector<int> tallies = Tallies(dir.Read("votes.dat"));
  auto door = Start();
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send("C"));
  ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "");
  ASSERT_TRUE(door->Send(" "));
  ASSERT_EQ(ExpectMenu(*door, files, tallies), "");
  tallies[0] += 7;
  std::string counts;
  for (int count : tallies) counts += std::to_string(count) + "\r\n";
  dir.Write("votes.dat", counts);
  ASSERT_TRUE(door->Send("R"));
  EXPECT_EQ(ExpectMenu(*door, files, tallies), "");
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
}

// A host that gives the door no standard error (and runs no system log): VESTRL.ERR in
// the door directory still names what is wrong.
TEST_F(E2eTest, ErrorLogNamesAMissingDropFileWithStandardErrorClosed) {
  std::string config = AddCaller(dir, caller);
  dir.Remove("DOOR.SYS");
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kTelnetSocket);
  launch.args.insert(launch.args.begin(), {"-c", "exec \"$0\" \"$@\" 2>&-", TALLYMO_BINARY});
  launch.binary = "/bin/sh";
  DoorProcess door(launch);
  EXPECT_EQ(door.WaitExit(20), 0);
  EXPECT_EQ(door.ErrorOutput(), "");
  std::vector<std::string> log = SplitLines(dir.Read("VESTRL.ERR"));
  ASSERT_EQ(log.size(), 2u) << dir.Read("VESTRL.ERR");
  EXPECT_EQ(log[0].rfind("Vestrel: ERROR #  53  in Line 30  ON ", 0), 0u) << log[0];
  EXPECT_EQ(log[1], "tallymo: drop file " + DoorSysPath(dir, caller) +
                        ": not found (error 53, File not found)");
}

// Stops that the error trap does not log leave their line in VESTRL.ERR alone: here the
// configuration error of a drop file of no known name.
TEST_F(E2eTest, ErrorLogHoldsTheConfigurationErrorsLine) {
  dir.Write("tallymo.cfg", CrLfText({dir.PathOf("CALLER.TXT"), "BBS", "Sam", "Sysop"}));
  auto door = StartWith(dir.PathOf("tallymo.cfg"), CallerLink::kTelnetSocket);
  EXPECT_EQ(door->WaitExit(20), 0);
  EXPECT_EQ(dir.Read("VESTRL.ERR"), "tallymo: drop file " + dir.PathOf("CALLER.TXT") +
                                        ": the name is none of the drop-file formats the door "
                                        "reads\r\n");
}

}  // namespace
