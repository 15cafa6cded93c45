/*
 * Checks how a run-time error ends the door: what the screen shows, what VESTRL.ERR receives and
 * what the sysop's diagnostic says. ReportError is first called directly, then reached through
 * RunDoorProgram, which runs a body and turns whatever escapes it into a report and a return value
 * of 0. Two parameterised suites feed it tables of bodies, one for faults around the poll's files
 * and one for each kind of exception. The banner tests compare the whole screen with cells worked
 * out from the glyph bits. Expected log lines depend on the fake clock, which starts at 14:05:09
 * and moves on as a report waits.
 */
#include <sys/stat.h>

#include <fstream>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "pollfiles/poll_files.h"
#include "tests/support/door_test.h"

namespace {

class ErrorTrapTest : public DoorTest {};

const char kMissingDoorSysLine[] = "Vestrel: ERROR #  53  in Line 30  ON 03-12-1996 AT 14:05:09";

TEST_F(ErrorTrapTest, LogLineLayout) {
  EXPECT_EQ(ErrorLogLine(53, 30, "03-12-1996", "14:05:09"), kMissingDoorSysLine);
  EXPECT_EQ(ErrorLogLine(-5, -1, "01-02-2003", "00:00:00"),
            "Vestrel: ERROR # -5  in Line-1  ON 01-02-2003 AT 00:00:00");
}

TEST_F(ErrorTrapTest, MessageTable) {
  EXPECT_STREQ(ErrorMessage(53), "File not found");
  EXPECT_STREQ(ErrorMessage(62), "Input Past End");
  EXPECT_STREQ(ErrorMessage(75), "Path/File access error");
  EXPECT_STREQ(ErrorMessage(1), "NEXT without FOR");
  EXPECT_STREQ(ErrorMessage(76), "Path not found");
  // Numbers without a text of their own, below, between and above the known ones, share one
  // fallback.
  for (int16_t code : {0, 8, 12, 77, -1}) EXPECT_STREQ(ErrorMessage(code), "Undefined error");
}

TEST_F(ErrorTrapTest, Attribute) {
  // Foregrounds from 16 up mean blinking: 31 is 16 + 15, so the result is 0x80 for the blink, 4 <<
  // 4 for the background and 15 for the colour, 0xCF or 207 in all.
  EXPECT_EQ(MakeAttribute(31, 4), 207);
  EXPECT_EQ(MakeAttribute(28, 0), 0x80 | 12);
  EXPECT_EQ(MakeAttribute(15, 0), 15);
  EXPECT_EQ(MakeAttribute(7, 1), 0x17);
}

TEST_F(ErrorTrapTest, ReportShowsLogsAndEnds) {
  ExpectExit([] { ReportError(53, 30); });
  const ConsoleScreen& screen = fake.Screen();
  // The message starts in column 20. "File not found" fills columns 20 to 33 and two blanks
  // follow, so the A of "Aborting" is in column 36, where the colour is checked below.
  EXPECT_EQ(screen.RowText(20), std::string(19, ' ') + "File not found  Aborting.......");
  EXPECT_EQ(screen.Grid().At(20, 20).attribute, MakeAttribute(28, 0));
  EXPECT_EQ(screen.Grid().At(20, 36).attribute, 15);  // "  Aborting"
  EXPECT_EQ(screen.Grid().At(8, 21).attribute, 207);  // the banner's E
  EXPECT_EQ(fake.bells, 1);
  // The report stays up for two seconds unless a local key comes.
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 2);
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            Lines({kMissingDoorSysLine, "tallymo: not found (error 53, File not found)"}));
  // The report is for the sysop's side only: the caller is sent nothing and the link is left
  // unreleased.
  EXPECT_EQ(fake.sent, "");
  EXPECT_EQ(fake.closes, 0);
}

TEST_F(ErrorTrapTest, LocalKeyEndsWaitEarly) {
  fake.LocalKey("x", 0.5);
  ExpectExit([] { ReportError(61, 0); });
  EXPECT_DOUBLE_EQ(fake.Elapsed(), 0.5);
  EXPECT_EQ(fake.ReadLocalKey(), "x");  // left for whoever reads next
}

TEST_F(ErrorTrapTest, ReportsAppendLines) {
  WriteFile("VESTRL.ERR", "earlier\r\n");
  ExpectExit([] { ReportError(53, 30); });
  // The first report's two-second wait moved the clock, so this one is logged at 14:05:11.
  ExpectExit([] { ReportError(62, 0); });
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            Lines({"earlier", kMissingDoorSysLine, "tallymo: not found (error 53, File not found)",
                   "Vestrel: ERROR #  62  in Line 0  ON 03-12-1996 AT 14:05:11",
                   "tallymo: ends before the lines the door needs (error 62, Input Past End)"}));
}

// The line that cannot go to the log goes whole to the sysop's diagnostic instead.
TEST_F(ErrorTrapTest, UnwritableLogStillEndsAndTellsTheSysop) {
  // A directory with the log's name makes opening the log for writing fail.
  mkdir("VESTRL.ERR", 0755);
  ExpectExit([] { ReportError(70, 0); });
  EXPECT_EQ(fake.Screen().RowText(20), std::string(19, ' ') + "Permission denied  Aborting.......");
  EXPECT_EQ(fake.diagnostics, (std::vector<std::string>{
                                  "permission denied (error 70, Permission denied)",
                                  "Vestrel: ERROR #  70  in Line 0  ON 03-12-1996 AT 14:05:09"}));
}

// One row of the fault table. The members are plain function pointers, so the lambdas given for
// them cannot capture anything, the fixture included.
struct FaultCase {
  const char* name;
  void (*prepare)();  // in the door directory, the current one
  void (*body)();
  const char* diagnostic;
  const char* logLine;
};

void NoFiles() {}

// A free function because the captureless prepare lambdas cannot reach the fixture's WriteFile.
void Put(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Every stop the error trap reports leaves the sysop one plain line beside the unchanged
// VESTRL.ERR line, and in VESTRL.ERR after it: the file concerned, what went wrong and the
// error's number and message.
class FaultDiagnosticTest : public ErrorTrapTest,
                            public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultDiagnosticTest, NamesTheFileTheErrorAndItsNumber) {
  const FaultCase& c = GetParam();
  c.prepare();
  // The fault does not show in the return value, which stays 0; only the diagnostic and the log
  // tell of it.
  EXPECT_EQ(RunDoorProgram(c.body), 0);
  EXPECT_EQ(fake.diagnostics, std::vector<std::string>{c.diagnostic});
  EXPECT_EQ(ReadFile("VESTRL.ERR"), Lines({c.logLine, std::string("tallymo: ") + c.diagnostic}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultDiagnosticTest,
    ::testing::Values(
        FaultCase{"MissingLocalDisplay", NoFiles, [] { ReadLocalDisplayValue(); },
                  "file ldisplay.dat: not found (error 53, File not found)",
                  "Vestrel: ERROR #  53  in Line 0  ON 03-12-1996 AT 14:05:09"},
        FaultCase{"OneLineTallies", [] { Put("votes.dat", "3\r\n"); }, [] { ReadTallies(); },
                  "file votes.dat: ends before the lines the door needs (error 62, Input Past "
                  "End)",
                  "Vestrel: ERROR #  62  in Line 0  ON 03-12-1996 AT 14:05:09"},
        FaultCase{"TallyBeyondItsField",
                  [] {
                    // The first tally is too large for 32 bits. Nine more lines bring the file to
                    // ten, so that it does not fail for being short, as the one-line file above
                    // does with error 62.
                    std::string tallies = "99999999999\r\n";
                    for (int n = 2; n <= 10; ++n) tallies += "0\r\n";
                    Put("votes.dat", tallies);
                  },
                  [] { ReadTallies(); }, "file votes.dat: Overflow (error 6)",
                  "Vestrel: ERROR #  6  in Line 0  ON 03-12-1996 AT 14:05:09"},
        FaultCase{"VoterListThatIsAFolder", [] { mkdir("voters.dat", 0755); },
                  [] { AddVoter("JOHN SMITH"); },
                  "file voters.dat: cannot be read (error 75, Path/File access error)",
                  "Vestrel: ERROR #  75  in Line 0  ON 03-12-1996 AT 14:05:09"},
        FaultCase{"NoFileConcerned", NoFiles,
                  [] {
                    // Thrown with no file being read, so the diagnostic starts with the error's
                    // message instead of a file name.
                    throw Fault{kOverflow, 0};
                  },
                  "Overflow (error 6)",
                  "Vestrel: ERROR #  6  in Line 0  ON 03-12-1996 AT 14:05:09"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started in a directory without the poll's files: the line says where they are, with the
// hint the start-up gives for a missing drop file.
TEST_F(ErrorTrapTest, PollFileMissingElsewhereNamesTheDoorDirectory) {
  mkdir("doors", 0755);
  WriteFile("doors/tallymo.cfg", "DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
  // The directory holds sysop.cfg but not ldisplay.dat, the file that is missing: another of the
  // poll's files is enough to bring the hint.
  WriteFile("doors/sysop.cfg", "0\r\n");
  kernel.configPath = "doors/tallymo.cfg";
  RunDoorProgram([] { ReadLocalDisplayValue(); });
  EXPECT_EQ(fake.diagnostics,
            std::vector<std::string>{
                "file ldisplay.dat: not found (error 53, File not found); the current directory "
                "holds none of the poll's files, but the configuration file's directory doors/ "
                "does: start the door there"});
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            Lines({"Vestrel: ERROR #  53  in Line 0  ON 03-12-1996 AT 14:05:09",
                   "tallymo: " + fake.diagnostics[0]}));
}

// The banner over a screen full of dots: set bits become the fill, the rest stays.
class BannerTest : public DoorTest {
 protected:
  // Dots in every cell make a stray write visible, including a blank written where a glyph bit is
  // clear.
  void SetUp() override {
    DoorTest::SetUp();
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) fake.Screen().PutCell(r, c, '.', 0x07);
    }
  }
  // Works out every cell of the screen again from the glyph table. Each character is 8 by 8 cells
  // with 0x80 as the leftmost bit: for a banner at column 20, column 29 is offset 9, so character
  // 1 and bit 0x40.
  void ExpectBanner(const std::string& text, unsigned char fill, int row, int column,
                    unsigned char attribute) {
    const ScreenGrid& grid = fake.Screen().Grid();
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        ScreenCell expected{'.', 0x07};
        int k = (c - column) / 8;
        // The test c >= column has to come before k is used: division rounds towards zero, so the
        // seven columns left of the banner would also give k = 0 and then a negative shift.
        if (r >= row && r < row + 8 && c >= column && k < static_cast<int>(text.size())) {
          const uint8_t* glyph = BannerGlyph(static_cast<unsigned char>(text[k]));
          if (glyph[r - row] & (0x80 >> ((c - column) % 8))) expected = {fill, attribute};
        }
        // ASSERT leaves the helper at the first wrong cell, so a misplaced banner gives one
        // message and not hundreds.
        ASSERT_EQ(grid.At(r, c), expected) << "row " << r << " column " << c;
      }
    }
  }
};

TEST_F(BannerTest, ErrorBannerCellsFollowGlyphBits) {
  DrawBanner("ERROR!", "#", 8, 20, 207);
  ExpectBanner("ERROR!", '#', 8, 20, 207);
  // ExpectBanner reads the same glyph table as the drawing, so an empty table would satisfy it;
  // this looks at one cell that has to be filled.
  EXPECT_EQ(fake.Screen().Grid().At(8, 21).character, '#');  // a bit of the E is really set
}

TEST_F(BannerTest, EmptyFillDrawsFullBlocks) {
  DrawBanner("Hi", "", 3, 5, 0x1e);
  // 219 is the full block in the PC character set.
  ExpectBanner("Hi", 219, 3, 5, 0x1e);
}

TEST_F(BannerTest, EmptyTextDrawsNothing) {
  DrawBanner("", "#", 8, 20, 207);
  ExpectBanner("", '#', 8, 20, 207);
}

TEST_F(BannerTest, BannerPastTheEdgeIsCut) {
  // From column 60 the third letter would take columns 76 to 83, and from row 20 the glyphs would
  // reach row 27, so both the right and the bottom edge cut the banner.
  DrawBanner("WIDE BANNER TEXT", "*", 20, 60, 12);
  ExpectBanner("WIDE BANNER TEXT", '*', 20, 60, 12);
}

TEST(BannerGlyphTest, PrintableGlyphsAreDrawnAndDistinct) {
  std::set<std::string> seen;
  for (int c = 33; c <= 126; ++c) {
    const uint8_t* glyph = BannerGlyph(static_cast<unsigned char>(c));
    // The length is given because a glyph row may be zero, which would end a C string early.
    std::string bits(reinterpret_cast<const char*>(glyph), 8);
    EXPECT_NE(bits, std::string(8, '\0')) << "character " << c;
    EXPECT_TRUE(seen.insert(bits).second) << "character " << c << " repeats a glyph";
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(BannerGlyph(' ')), 8), std::string(8, '\0'));
}

// What escapes the program body, and what lands in the log for it.
struct RunCase {
  const char* name;
  void (*body)();
  const char* logLine;  // "" for none
};

const RunCase kRuns[] = {
    {"NormalEnd", [] {}, ""},
    {"DoorExit", [] { throw DoorExit{}; }, ""},
    {"Fault",
     [] {
       throw Fault{63, 4};
     },
     "Vestrel: ERROR #  63  in Line 4  ON 03-12-1996 AT 14:05:09\r\n"},
    {"OutOfMemory", [] { throw std::bad_alloc(); },
     "Vestrel: ERROR #  7  in Line 0  ON 03-12-1996 AT 14:05:09\r\n"},
    {"OtherFailure", [] { throw std::out_of_range("index"); },
     "Vestrel: ERROR #  5  in Line 0  ON 03-12-1996 AT 14:05:09\r\n"},
};

class RunDoorProgramTest : public DoorTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunDoorProgramTest, AlwaysReturnsZero) {
  EXPECT_EQ(RunDoorProgram(GetParam().body), 0);
  // rfind from position 0 is a test for a prefix; the log goes on after this line with the plain
  // "tallymo:" one.
  EXPECT_EQ(ReadFile("VESTRL.ERR").rfind(GetParam().logLine, 0), 0u) << ReadFile("VESTRL.ERR");
}

INSTANTIATE_TEST_SUITE_P(Ends, RunDoorProgramTest, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
