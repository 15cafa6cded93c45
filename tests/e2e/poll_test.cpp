// The picture poll played by real callers: one whole session from the RIP question to the
// farewell, and a crowd of nodes voting at the same moment in one door directory.
#include <algorithm>
#include <numeric>

#include "tests/e2e/e2e_fixture.h"

namespace {

// Puts each failure on a line of its own, so a failed crowd run lists every caller that went
// wrong; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST_F(E2eTest, CallerViewsAPictureVotesOnceAndLeavesWithFarewell) {
  // Without a picture, fileNames[0] would be blank and raw would hold no entry for it, so at()
  // would throw.
  ASSERT_GE(files.pictureCount, 1);
  const std::string& picture = files.raw.at(files.fileNames[0]);
  ASSERT_FALSE(picture.empty()) << "picture 1 (" << files.fileNames[0] << ") is missing";
  std::vector<int> tallies = Tallies(dir.Read("votes.dat"));
  std::string votersBefore = dir.Read("voters.dat");

  auto door = Start();
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  // Unread bytes are dropped before the key goes out, so the next wait cannot be met by a screen
  // shown earlier, such as the previous menu.
  auto press = [&](const char* key) {
    door->Consume();
    EXPECT_TRUE(door->Send(key)) << "the door stopped taking keys before " << key;
  };
  press("C");
  ASSERT_EQ(Expect(*door, "title", files.Wire("vote1.rip")), "");
  press(" ");
  ASSERT_EQ(ExpectMenu(*door, files, tallies), "");

  press("A");  // picture 1, sent whole, then the return prompt
  // Compared with the file's raw bytes, not with Wire(), which would put NUL, CR, LF after each
  // line.
  ASSERT_EQ(Expect(*door, "picture 1", picture), "");
  ASSERT_EQ(Expect(*door, "return prompt", files.Wire("vote4.rip")), "");
  press("x");
  ASSERT_EQ(ExpectMenu(*door, files, tallies), "");

  press("V");
  ASSERT_EQ(Expect(*door, "ballot", files.Wire("vote5.rip")), "");
  press("1");
  ASSERT_EQ(Expect(*door, "thank-you screen", files.Wire("vote7.rip")), "");
  press(" ");
  // From here on the expected counts include this vote; the menu after the refusal and votes.dat
  // at the end are held to the same numbers.
  tallies[0] += 1;
  ASSERT_EQ(ExpectMenu(*door, files, tallies), "");  // the new count at row 5, column 55

  press("v");  // the same caller again: refused, nothing changes
  ASSERT_EQ(Expect(*door, "already-voted screen", files.Wire("vote6.rip")), "");
  ASSERT_EQ(Expect(*door, "return prompt", files.Wire("vote4.rip")), "");
  press(" ");
  ASSERT_EQ(ExpectMenu(*door, files, tallies), "");

  press("Q");
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  std::string_view farewell = door->Unread();
  EXPECT_NE(farewell.find("Thank you for using "), farewell.npos) << Printable(farewell);
  EXPECT_NE(farewell.find("Tallymo Test BBS"), farewell.npos) << Printable(farewell);
  EXPECT_NE(farewell.find("reloads."), farewell.npos) << Printable(farewell);

  bool crlf = false;
  std::vector<std::string> votes = SplitLines(dir.Read("votes.dat"), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(Tallies(dir.Read("votes.dat")), tallies);
  // Tallies() pads or cuts to ten entries, so a file with nine lines could still match above; the
  // line count is checked apart.
  EXPECT_EQ(votes.size(), 10u);
  EXPECT_EQ(dir.Read("voters.dat"), votersBefore + Upper(caller.name) + "\r\n");
  EXPECT_EQ(DoorSysProblem(dir.Read("DOOR.SYS"), caller), "");
}

TEST_F(E2eTest, TwentyNodesVotingAtOnceAreEachCountedOnce) {
  // With no pictures every member's picture would be 0, and ExpectedTallies would index
  // before[-1].
  ASSERT_GE(files.pictureCount, 1);
  std::vector<int> before = Tallies(dir.Read("votes.dat"));
  std::vector<std::string> votersBefore = SplitLines(dir.Read("voters.dat"));

  VoteCrowd crowd(TALLYMO_BINARY, dir, files, 20);
  // Run() waits for the exit of each door that has not failed, so the files are read below after
  // those doors have finished writing. With three pictures, twenty callers split 7, 7 and 6.
  std::vector<std::string> failures = crowd.Run();
  EXPECT_TRUE(failures.empty()) << Joined(failures);

  std::vector<int> after = Tallies(dir.Read("votes.dat"));
  EXPECT_EQ(after, crowd.ExpectedTallies(before));
  EXPECT_EQ(std::accumulate(after.begin(), after.end(), 0),
            std::accumulate(before.begin(), before.end(), 0) + crowd.Size());

  std::vector<std::string> voters = SplitLines(dir.Read("voters.dat"));
  ASSERT_GE(voters.size(), votersBefore.size());
  EXPECT_TRUE(std::equal(votersBefore.begin(), votersBefore.end(), voters.begin()));
  std::vector<std::string> added(voters.begin() + votersBefore.size(), voters.end());
  std::vector<std::string> names = crowd.Names();
  // The order in which the nodes get to write is not fixed, so both lists are sorted; a missing or
  // doubled name still makes them differ.
  std::sort(added.begin(), added.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(added, names) << "every name exactly once";

  for (const Caller* member : crowd.Callers()) {
    EXPECT_EQ(DoorSysProblem(dir.Read(member->nodeDir + "/DOOR.SYS"), *member), "") << member->name;
  }
}

}  // namespace
