#include "poll/ballot.h"
#include "tests/poll/poll_fixture.h"

namespace {

using VoterListTest = PollTest;

// The text bound holds for files of a fixed shape; the voter list is as long as the
// poll is popular, and a name past the bound must still count as voted.
TEST_F(VoterListTest, NameFarDownALongListHasVoted) {
  std::string list;
  for (int n = 1; n <= 1000; ++n) list += "CALLER " + std::to_string(n) + "\r\n";
  WriteFile("voters.dat", list + "LATE VOTER\r\n");
  EXPECT_TRUE(HasVoted("CALLER 999"));
  EXPECT_TRUE(HasVoted("LATE VOTER"));
  EXPECT_FALSE(HasVoted("CALLER 1001"));
}

}  // namespace
