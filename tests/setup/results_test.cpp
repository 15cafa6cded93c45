// The standings tallyset prints for the sysop and for a BBS bulletin.
#include "setup/results.h"

#include <gtest/gtest.h>

#include "setup/setup_files.h"
#include "tests/setup/setup_fixture.h"

namespace {

// Pictures are numbered from 1. The count is set apart from the tallies given, so a test can load
// more pictures than the count lets through.
Ballot Standing(double count, std::initializer_list<int> tallies) {
  Ballot standing;
  standing.pictureCount = count;
  int n = 1;
  for (int tally : tallies) {
    standing.descriptions[n] = Description("Picture " + std::to_string(n));
    standing.tallies[n++] = tally;
  }
  return standing;
}

// Builds the start of an expected row. The name goes through the same Description() call as in
// Standing(), so the two agree whatever padding it adds.
std::string Row(const char* rank, int n, const char* rest) {
  return std::string(rank) + " " + Description("Picture " + std::to_string(n)) + rest;
}

TEST(StandingsTest, RanksByCountTiesShareARankInPictureOrder) {
  // Picture 5 is past the count: loaded, never shown.
  Ballot standing = Standing(4, {1, 3, 1, 5, 99});
  // The shown tallies add up to 10, so 5 votes make 50.0%; the 99 of picture 5 takes no part. The
  // bars fit a width of 18 rounded to the nearest mark: 9, then 5.4 to 5, then 1.8 to 2.
  EXPECT_EQ(StandingsText(standing, 10, ResultsStyle::kPlain),
            Row(" 1.", 4, "      5   50.0%  #########\n") +
                Row(" 2.", 2, "      3   30.0%  #####\n") + Row(" 3.", 1, "      1   10.0%  ##\n") +
                Row(" 3.", 3, "      1   10.0%  ##\n") + "\nVoters: 10\n");
}

// With no votes the share must come out as 0.0%, not as the result of a division by zero. Both
// pictures tie at rank 1, and the blanks before the empty bar stay at the line's end.
TEST(StandingsTest, NoVotesYet) {
  EXPECT_EQ(StandingsText(Standing(2, {0, 0}), 0, ResultsStyle::kPlain),
            Row(" 1.", 1, "      0    0.0%  \n") + Row(" 1.", 2, "      0    0.0%  \n") +
                "\nVoters: 0\n");
}

TEST(StandingsTest, AnsiScreenIsHeadedAndHasColoursBlocksAndCrLf) {
  std::string full(18, '\xDB');
  // Half of the 18 columns are solid blocks; the other 9 are shaded ones after a switch to dark
  // green.
  std::string half = std::string(9, '\xDB') + "\x1b[0;32m" + std::string(9, '\xB0');
  std::tm date{};
  date.tm_year = 2026 - 1900;
  // tm_mon counts from 0, so 2 is March and the heading reads 03-07-2026.
  date.tm_mon = 2;
  date.tm_mday = 7;
  BulletinHeading heading{"Lakeside BBS", date};
  EXPECT_EQ(StandingsText(Standing(2, {1, 1}), 2, ResultsStyle::kAnsi, heading),
            "\x1b[0m\x1b[2J\x1b[H"
            "\x1b[1;33mLakeside BBS\x1b[0m\r\n"
            "\x1b[0;37mPicture poll, 03-07-2026: 2 voters\x1b[0m\r\n"
            "\r\n"
            "\x1b[1;37m 1. \x1b[0;36m" +
                Description("Picture 1") + "  \x1b[1;33m    1  \x1b[0;37m 50.0%  \x1b[1;32m" +
                half +
                "\x1b[0m\r\n"
                "\x1b[1;37m 1. \x1b[0;36m" +
                Description("Picture 2") + "  \x1b[1;33m    1  \x1b[0;37m 50.0%  \x1b[1;32m" +
                half + "\x1b[0m\r\n");
  // One picture with all 3 votes fills the bar. The switch to dark green is still written, with no
  // shaded block between it and the reset.
  EXPECT_NE(
      StandingsText(Standing(1, {3}), 1, ResultsStyle::kAnsi).find(full + "\x1b[0;32m\x1b[0m"),
      std::string::npos);
}

using ResultsTest = SetupTest;

// The bulletin names the BBS of tallymo.cfg line 2 (blanks dropped), today and one voter.
TEST_F(ResultsTest, BulletinHeadingComesFromTheDoorConfiguration) {
  WriteFile("tallymo.cfg", Lines({"/bbs/DOOR.SYS", "  Night Owl BBS ", "Sam", "Sysop"}));
  WriteFile("voters.dat", Lines({"NOBODY", "ANN"}));
  std::string text = PollResults(ResultsStyle::kAnsi, MakeTime(2024, 12, 31, 8, 0, 0));
  // Cuts the text just after the first blank line, so the heading is compared and the standings
  // below it are not.
  EXPECT_EQ(text.substr(0, text.find("\r\n\r\n") + 4),
            "\x1b[0m\x1b[2J\x1b[H\x1b[1;33mNight Owl BBS\x1b[0m\r\n"
            "\x1b[0;37mPicture poll, 12-31-2024: 1 voter\x1b[0m\r\n\r\n");
  // The plain standings need no configuration.
  std::remove("tallymo.cfg");
  EXPECT_EQ(PollResults(ResultsStyle::kPlain).substr(0, 4), " 1. ");
  // The ANSI form takes the BBS name from tallymo.cfg, so without that file it throws.
  EXPECT_THROW(PollResults(ResultsStyle::kAnsi), SetupProblem);
}

TEST_F(ResultsTest, VotersAreTheNamesOtherThanNobody) {
  WriteFile("votes.dat", Lines({"2", "0", "1", "0", "0", "0", "0", "0", "0", "0"}));
  // The empty line is no voter, and " nobody " counts as NOBODY despite its blanks and lower case.
  // ANN, BOB and CY remain.
  WriteFile("voters.dat", Lines({"NOBODY", "ANN", "", " nobody ", "BOB", "CY"}));
  std::string text = PollResults(ResultsStyle::kPlain);
  EXPECT_EQ(text.substr(text.size() - 11), "\nVoters: 3\n");
  // The rank takes 4 columns and the description is padded to 40.
  EXPECT_EQ(text.substr(0, 4 + 40), " 1. Mountain lake at dawn                   ");
}

// The voter list has no line bound: every name counts, not the first 256 lines.
TEST_F(ResultsTest, EveryVoterOfALongListIsCounted) {
  std::string names = "NOBODY\r\n";
  for (int n = 0; n < 300; ++n) names += "VOTER" + std::to_string(n) + "\r\n";
  WriteFile("voters.dat", names);
  std::string text = PollResults(ResultsStyle::kPlain);
  EXPECT_EQ(text.substr(text.size() - 13), "\nVoters: 300\n");
}

TEST_F(ResultsTest, MissingTalliesAreNamed) {
  std::remove("votes.dat");
  // Caught by hand, not with EXPECT_THROW, because the message is checked too; ADD_FAILURE reports
  // a call that throws nothing.
  try {
    PollResults(ResultsStyle::kPlain);
    ADD_FAILURE() << "results without votes.dat";
  } catch (const SetupProblem& problem) {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(problem.what.rfind("votes.dat (the tallies) was not found", 0), 0u) << problem.what;
  }
}

// The menu edits only an existing sysop.cfg, so the advice is the template's copy.
TEST_F(ResultsTest, MissingPictureListAdvisesTheTemplatesCopy) {
  std::remove("sysop.cfg");
  try {
    PollResults(ResultsStyle::kPlain);
    ADD_FAILURE() << "results without sysop.cfg";
  } catch (const SetupProblem& problem) {
    // Splits the message after its first sentence. The advice is compared whole, the first
    // sentence only up to "in ", where the varying place follows.
    std::string where = problem.what.substr(0, problem.what.find(". ") + 2);
    EXPECT_EQ(problem.what.substr(where.size()),
              "Copy the sample sysop.cfg from the door directory template "
              "(/usr/share/tallymo/door/ of the package, <prefix>/share/tallymo/door/ of a CMake "
              "install, door/ of the source tree), or create it with 21 lines: the picture "
              "count, ten descriptions and ten file names.");
    EXPECT_EQ(where.rfind("sysop.cfg (the picture list) was not found in ", 0), 0u) << where;
  }
}

}  // namespace
