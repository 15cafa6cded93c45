// tallyset --check over broken door directories: each fault found once, with its fix.
#include "setup/check.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pollfiles/reset_journal.h"
#include "pollfiles/vote_journal.h"
#include "tests/setup/setup_fixture.h"

namespace {

// Breaks a working door directory in one known way at a time, then compares the problems
// CheckDoorDirectory returns, and the text CheckReport makes of them, with the exact words
// expected. File names without a folder are taken from the current directory, which must be the
// door directory under test. The table cases each expect a single problem; the tests after them
// cover a held lock, unfinished and damaged journals, and the drop file named by tallymo.cfg or by
// command words.
void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string Get(const std::string& name) {
  std::ostringstream text;
  // Binary mode keeps CR LF as it is on disk. The temporary stream lives to the end of the
  // statement, long enough to be copied, and a file that cannot be opened gives an empty string.
  text << std::ifstream(name, std::ios::binary).rdbuf();
  return text.str();
}

// sysop.cfg with line `number` (1-based) replaced.
void SetPictureListLine(int number, const std::string& text) {
  std::string cfg = Get("sysop.cfg"), out;
  std::istringstream lines(cfg);
  std::string line;
  // getline takes off the LF but leaves the CR, so an untouched line needs only its LF back while
  // the new text needs both. A number past the last line changes nothing.
  for (int n = 1; std::getline(lines, line); ++n) out += (n == number ? text + "\r" : line) + "\n";
  Put("sysop.cfg", out);
}

struct BrokenCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing. It runs
  // in the test body, after SetUp has prepared the directory.
  void (*breakIt)();
  const char* problem;
};

// A break must cause its own problem and no second one, so some rows do extra work to keep the
// other checks quiet. RipWithoutEmptyFirstLine cuts off two bytes, the CR LF that the file begins
// with.
const BrokenCase kBroken[] = {
    {"ScreenMissing", [] { std::remove("vote5.rip"); },
     "vote5.rip (a screen of the door) is missing."},
    {"PictureMissing", [] { std::remove("flower.rip"); },
     "picture 3's file \"flower.rip\" is missing."},
    {"PictureNameOverTwelve",
     [] {
       // The picture is first put in place under its long name, or it would be reported as missing
       // too. The name has 15 characters, and its first 12 are "sunflower-2.".
       Put("sunflower-2.rip", Get("flower.rip"));
       SetPictureListLine(14, "sunflower-2.rip");
     },
     "picture 3's file name \"sunflower-2.rip\" is longer than 12 characters; the poll cuts it "
     "to \"sunflower-2.\"."},
    {"RipWithoutEmptyFirstLine", [] { Put("vote2.rip", Get("vote2.rip").substr(2)); },
     "vote2.rip does not begin with an empty line: a RIP terminal would show its first line as "
     "text."},
    {"RipWithBareLineEnds",
     [] {
       // Only the CRs go, so the first line is still empty and the line ends are the one thing
       // reported.
       std::string rip = Get("ship.rip"), bare;
       for (char c : rip)
         if (c != '\r') bare += c;
       Put("ship.rip", bare);
     },
     "ship.rip has lines that do not end in CR LF: a RIP terminal would not draw them."},
    {"RipLastLineUnended", [] { Put("vote9.rip", Get("vote9.rip") + "!|#|#|#"); },
     "vote9.rip has lines that do not end in CR LF: a RIP terminal would not draw them."},
    {"CountAboveListed", [] { SetPictureListLine(1, "4"); },
     "the picture count in sysop.cfg is 4, but pictures 1, 2, 3 are listed."},
    {"ListWithAGap",
     [] {
       SetPictureListLine(13, "");
       SetPictureListLine(15, "ship.rip");
     },
     "the picture count in sysop.cfg is 3, but pictures 1, 3, 4 are listed."},
    {"TalliesShort", [] { Put("votes.dat", "0\r\n0\r\n"); },
     "votes.dat has 2 of the 10 lines the door reads."},
    {"VotersMissing", [] { std::remove("voters.dat"); }, "voters.dat is missing."},
    {"LocalDisplayMissing", [] { std::remove("ldisplay.dat"); }, "ldisplay.dat is missing."},
    {"TalliesNotWritable", [] { chmod("votes.dat", 0444); },
     "votes.dat cannot be written by the door."},
    {"DirectoryNotWritable", [] { chmod(".", 0555); },
     "the door directory cannot be written: the door replaces votes.dat and creates "
     "tallymo.lck and, for every vote, tallymo.jnl there."},
    {"DropFileFolderMissing",
     [] {
       Put("tallymo.cfg", Lines({"/no-such-bbs/node1/DOOR.SYS", "BBS", "Sam", "Sysop"}));
     },
     "the drop file's folder /no-such-bbs/node1 (tallymo.cfg line 1) does not exist."},
    {"ConfigurationMissing", [] { std::remove("tallymo.cfg"); }, "tallymo.cfg is missing."},
};

class CheckTest : public SetupTest {
 protected:
  void SetUp() override {
    // Goes first, because the next step writes into the directory that the base class prepares.
    SetupTest::SetUp();
    // The shipped sample names a BBS folder this machine does not have.
    WriteFile("tallymo.cfg", Lines({dir + "/DOOR.SYS", "Test BBS", "Sam", "Sysop"}));
  }
  void TearDown() override {
    // DirectoryNotWritable leaves the directory at 0555, where no file can be deleted, so write
    // permission has to return before the base class cleans up.
    chmod(dir.c_str(), 0755);
    SetupTest::TearDown();
  }
};

// The ground for the broken cases: a lone problem can be put down to its break only if the
// untouched directory has none.
TEST_F(CheckTest, ShippedDirectoryIsWell) {
  EXPECT_EQ(CheckReport(CheckDoorDirectory()), "No problems found.\n");
}

// WithParamInterface adds GetParam to CheckTest's directory; TestWithParam would bring in
// testing::Test a second time.
class BrokenDirectoryTest : public CheckTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenDirectoryTest, HasExactlyItsOneProblem) {
  GetParam().breakIt();
  std::vector<CheckProblem> problems = CheckDoorDirectory();
  // Stops before problems[0] is read from an empty list, and prints the report so that unexpected
  // extra problems can be seen.
  ASSERT_EQ(problems.size(), 1u) << CheckReport(problems);
  EXPECT_EQ(problems[0].problem, GetParam().problem);
  // Only asks that a fix is given; the wording of two of them is compared in
  // ReportGivesEachProblemWithItsFixAndTheCount.
  EXPECT_FALSE(problems[0].fix.empty());
}

INSTANTIATE_TEST_SUITE_P(Directories, BrokenDirectoryTest, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckTest, HeldLockNamesItsHolder) {
  LockHolder node;
  // Without this, a lock that was never taken would look like a mistake of the check.
  ASSERT_TRUE(node.Held());
  std::vector<CheckProblem> problems = CheckDoorDirectory();
  ASSERT_EQ(problems.size(), 1u) << CheckReport(problems);
  EXPECT_EQ(problems[0].problem, "tallymo.lck is held by process " + std::to_string(node.Pid()) +
                                     ": votes and resets wait.");
}

TEST_F(CheckTest, UnfinishedVoteJournalIsReported) {
  // A whole journal that fits the present size of voters.dat, so it is reported as unfinished; the
  // cut-short one further down is reported as damaged instead.
  WriteVoteJournal(VoteJournal{Get("voters.dat").size(), "ANN", {0, 1}});
  std::vector<CheckProblem> problems = CheckDoorDirectory();
  ASSERT_EQ(problems.size(), 1u) << CheckReport(problems);
  EXPECT_EQ(problems[0].problem,
            "a vote journal is unfinished: a door ended in the middle of a vote.");
}

// The check finishes a reset a killed tallyset left, unless a node holds the lock.
TEST_F(CheckTest, UnfinishedResetIsReportedAndFinishedWhenTheLockIsFree) {
  std::vector<CheckProblem> problems;
  {
    LockHolder node;  // it came in first: the journal is left after it took the lock
    WriteResetJournal(ResetJournal{"history/2024-05-01-093000", "05-01-2024"});
    problems = CheckDoorDirectory();
    // The held lock is a problem of its own and comes first, so the reset is at index 1.
    ASSERT_EQ(problems.size(), 2u) << CheckReport(problems);
    EXPECT_EQ(problems[1].fix, "the next door or tallyset to take the poll's lock finishes it.");
  }
  // The lock was let go with the end of the block, so this call finishes the reset and still
  // reports it, once. The checks below depend on that: voters.dat is back to a single line, and
  // another check finds nothing.
  problems = CheckDoorDirectory();
  ASSERT_EQ(problems.size(), 1u) << CheckReport(problems);
  EXPECT_EQ(problems[0].problem,
            "a reset was left unfinished: tallyset ended in the middle of it.");
  EXPECT_EQ(problems[0].fix,
            "nothing to do by hand: it is finished now; the round it ended is kept in "
            "history/2024-05-01-093000.");
  EXPECT_EQ(Get("voters.dat"), "NOBODY\r\n");
  EXPECT_EQ(CheckReport(CheckDoorDirectory()), "No problems found.\n");
}

TEST_F(CheckTest, DamagedVoteJournalIsReportedWithItsHandFix) {
  WriteFile("tallymo.jnl", "12\r\n");  // cut short: no name, no tallies
  std::vector<CheckProblem> problems = CheckDoorDirectory();
  ASSERT_EQ(problems.size(), 1u) << CheckReport(problems);
  EXPECT_EQ(problems[0].problem, "tallymo.jnl is damaged: votes and resets stop on it.");
}

// A BBS folder of drop files beside the door directory, named by tallymo.cfg line 1.
class DropFileCheckTest : public CheckTest {
 protected:
  void SetUp() override {
    CheckTest::SetUp();
    // Only sets the name; the folder appears when Make first puts a file in it.
    bbs = dir + "/bbs";
  }
  void LineOne(const std::string& path) {
    WriteFile("tallymo.cfg", Lines({path, "Test BBS", "Sam", "Sysop"}));
  }
  void Make(const std::string& path, const std::string& bytes = "x") {
    // Put does not create folders and would fail without a word, so they are made first. The
    // default content is a single byte, for files that only have to exist.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Put(path, bytes);
  }
  // PCBOARD.DAT of 119 lines, line 29 naming the user file as the BBS wrote it on DOS.
  std::string PcboardDat(size_t lines = 119) {
    std::string text;
    // Counts from 1 to match the line numbers in the messages. With 28 lines the loop ends before
    // the user file's line is written, which leaves only the length to complain about.
    for (size_t n = 1; n <= lines; ++n)
      text += (n == 29 ? "C:\\PCB\\MAIN\\USERS" : "0") + std::string("\r\n");
    return text;
  }
  std::vector<std::string> Failures(const CheckWords& words = {}) {
    std::vector<std::string> failures;
    for (const CheckProblem& found : CheckDoorDirectory(words)) {
      // Notes are remarks, not failures: CheckReport prints them but can still end with "No
      // problems found."
      if (!found.note) failures.push_back(found.problem);
    }
    return failures;
  }
  std::string bbs;  // inside the temporary door directory
};

// The steps build on one another: each adds or replaces one file, and the complaint moves along
// the chain from PCBOARD.DAT to its length, then to the user file it names, until nothing is left.
// Changing their order changes the expected messages.
TEST_F(DropFileCheckTest, PcboardDropFileIsFollowedToItsSideFiles) {
  LineOne(bbs + "/PCBOARD.SYS");
  Make(bbs + "/PCBOARD.SYS");  // what WWIV writes, alone
  EXPECT_EQ(Failures(), std::vector<std::string>{"PCBOARD.DAT (and USERS.SYS) beside the drop "
                                                 "file PCBOARD.SYS in " +
                                                 bbs + " is missing."});
  Make(bbs + "/PCBOARD.DAT", PcboardDat(28));
  EXPECT_EQ(Failures(), std::vector<std::string>{bbs + "/PCBOARD.DAT has fewer than the 119 lines "
                                                       "the door reads."});
  Make(bbs + "/PCBOARD.DAT", PcboardDat());
  EXPECT_EQ(Failures(), std::vector<std::string>{"the user file \"C:\\PCB\\MAIN\\USERS\" (line 29 "
                                                 "of " +
                                                 bbs + "/PCBOARD.DAT) is missing."});
  Make(bbs + "/users");  // copied beside PCBOARD.DAT, its name in any letter case
  EXPECT_EQ(Failures(), std::vector<std::string>{});

  // USERS.SYS stands in for PCBOARD.DAT and the user file; as the drop file it needs
  // PCBOARD.SYS beside it.
  std::filesystem::remove_all(bbs);
  // The folder was just removed with its PCBOARD.DAT and user file, so USERS.SYS alone has to
  // satisfy the check.
  Make(bbs + "/PCBOARD.SYS");
  Make(bbs + "/USERS.SYS");
  EXPECT_EQ(Failures(), std::vector<std::string>{});
  // Turns the need around: with USERS.SYS named as the drop file, PCBOARD.SYS becomes the file
  // that must lie beside it.
  LineOne(bbs + "/USERS.SYS");
  std::remove((bbs + "/PCBOARD.SYS").c_str());
  EXPECT_EQ(Failures(), std::vector<std::string>{"PCBOARD.SYS beside the drop file USERS.SYS in " +
                                                 bbs + " is missing."});
}

TEST_F(DropFileCheckTest, NodePatternChecksEveryMatchingNodeFolder) {
  LineOne(bbs + "/node%NODE%/PCBOARD.SYS");
  EXPECT_EQ(Failures(),
            std::vector<std::string>{"no node folder matches the drop file's pattern " + bbs +
                                     "/node%NODE%/PCBOARD.SYS (tallymo.cfg "
                                     "line 1)."});
  // The pattern is written in lower case and still finds NODE1, so folder names match in any
  // letter case.
  Make(bbs + "/NODE1/PCBOARD.SYS");
  Make(bbs + "/NODE1/USERS.SYS");
  Make(bbs + "/node12/PCBOARD.SYS");  // this node lacks its side files
  Make(bbs + "/nodes/x");             // no node number: not a node folder
  EXPECT_EQ(Failures(), std::vector<std::string>{"PCBOARD.DAT (and USERS.SYS) beside the drop "
                                                 "file PCBOARD.SYS in " +
                                                 bbs +
                                                 "/node12 is "
                                                 "missing."});
  // -N picks the node the BBS passes.
  EXPECT_EQ(Failures({"", "1"}), std::vector<std::string>{});
  // A given number is put into the pattern, so the message names node3 although no such folder
  // exists. Only that node is looked at, and node12's missing files are not mentioned.
  EXPECT_EQ(Failures({"", "3"}), std::vector<std::string>{"the drop file's folder " + bbs +
                                                          "/node3 (tallymo.cfg line 1) does not "
                                                          "exist."});
}

TEST_F(DropFileCheckTest, DropFileWordOverLineOne) {
  LineOne("");
  EXPECT_EQ(Failures(), std::vector<std::string>{"tallymo.cfg line 1 names no drop file."});
  std::vector<CheckProblem> problems = CheckDoorDirectory({dir + "/DOOR.SYS", ""});
  EXPECT_EQ(CheckReport(problems),
            "Note: tallymo.cfg line 1 names no drop file; it is not used, as -D names the drop "
            "file.\nNo problems found.\n");
  EXPECT_EQ(
      Failures({bbs + "/node%NODE%/DOOR.SYS", "2"}),
      std::vector<std::string>{"the drop file's folder " + bbs + "/node2 (-D) does not exist."});
  CheckWords words;
  // The option letter may be in either case, and its value follows without a space. Below, a node
  // that is not a number and an unknown word are both refused.
  EXPECT_TRUE(ParseCheckWords({"-n2", "-D/bbs/x/DOOR.SYS"}, words));
  EXPECT_EQ(words.node, "2");
  EXPECT_EQ(words.dropFile, "/bbs/x/DOOR.SYS");
  EXPECT_FALSE(ParseCheckWords({"-Nx"}, words));
  EXPECT_FALSE(ParseCheckWords({"--reset"}, words));
}

TEST_F(CheckTest, ReportGivesEachProblemWithItsFixAndTheCount) {
  // The voters file is removed first but reported last: the order comes from the check, not from
  // how the directory was broken.
  std::remove("voters.dat");
  std::remove("vote4.rip");
  EXPECT_EQ(CheckReport(CheckDoorDirectory()),
            "Problem: vote4.rip (a screen of the door) is missing.\n"
            "    Fix: copy vote4.rip from the door directory template (/usr/share/tallymo/door/ "
            "of the package, <prefix>/share/tallymo/door/ of a CMake install, door/ of the "
            "source tree).\n"
            "Problem: voters.dat is missing.\n"
            "    Fix: run tallyset --reset: it starts a new round and writes both files.\n"
            "2 problems found.\n");
}

}  // namespace
