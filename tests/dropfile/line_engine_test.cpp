// The line-field engine across every text format: lines placed by number, the name and
// the extra lines written back as read, the minutes rule, and bad files.
#include <sys/stat.h>

#include <random>

#include "kernel/kernel.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/support/door_process.h"

namespace {

using S = DoorSession;

TEST(LineFieldsTest, EachLineIsPlacedByItsNumber) {
  ResetSession();
  session.userName = "NAME";
  session.city = "CITY";
  std::vector<LineField> fields = {TextLine(3, &S::city), TextLine(1, &S::userName),
                                   TextLine(9, &S::city)};
  EXPECT_EQ(WriteLineFields(fields, 4), (std::vector<std::string>{"NAME", "", "CITY", ""}));
  ReadLineFields(fields, {"a", "b"});
  EXPECT_EQ(session.userName, "a");
  EXPECT_EQ(session.city, "") << "line 9 is missing, so empty";
}

TEST(LineFieldsTest, FlagEncodingsAreFieldProperties) {
  ResetSession();
  std::vector<LineField> fields = {FlagLine(1, &S::printerOn, kYesNo),
                                   FlagLine(2, &S::errorCorrected, kYesNo),
                                   FlagLine(3, &S::graphicsTerminal, kTrueFalse)};
  ReadLineFields(fields, {"Y", "Y", "tRuE"});
  EXPECT_TRUE(session.printerOn);
  EXPECT_TRUE(session.errorCorrected);
  EXPECT_TRUE(session.graphicsTerminal);
  EXPECT_EQ(WriteLineFields(fields, 3), (std::vector<std::string>{"Y", "Y", "TRUE"}));
  session.printerOn = false;
  session.errorCorrected = false;
  session.graphicsTerminal = false;
  EXPECT_EQ(WriteLineFields(fields, 3), (std::vector<std::string>{"N", "N", "FALSE"}));
  ReadLineFields(fields, {"y", "N", "Y"});
  EXPECT_FALSE(session.printerOn) << "Y/N lines compare exactly";
  EXPECT_FALSE(session.graphicsTerminal);
}

// One row per text format: a file of its own lines that reads, and the lines that hold
// the minutes left, a 16-bit field other than those, and the caller's name.
struct FormatCase {
  const char* name;
  const char* file;
  int lineCount;
  int16_t location;
  int minutesLine;  // 0: none
  int numberLine;   // a 16-bit field that keeps the Overflow rule
  int nameLine;     // 0: the name is not written back
  bool writtenBack;
};

constexpr FormatCase kFormats[] = {
    {"DoorSys", "DOOR.SYS", 52, 30, 19, 3, 10, true},
    {"Callinfo", "CALLINFO.BBS", 36, 20, 5, 8, 1, true},
    {"Chain", "CHAIN.TXT", 29, 130, 0, 21, 0, false},
    {"Dorinfo", "DORINFO1.DEF", 13, 40, 12, 0, 0, true},
    {"Sfdoors", "SFDOORS.DAT", 33, 120, 7, 1, 2, true},
    {"Userinfo", "USERINFO.DAT", 19, 75, 8, 10, 1, true},
    {"Gtuser", "GTUSER.BBS", 1, 45, 0, 0, 0, false},
    {"Tribbs", "TRIBBS.SYS", 18, 73, 7, 1, 2, true},
    {"Door32", "DOOR32.SYS", 11, 32, 9, 5, 0, false},
};

void PrintTo(const FormatCase& format, std::ostream* out) {
  *out << format.name;
}

class EveryFormatTest : public DropFileTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    fake.SetTime(1996, 3, 12, 11, 30, 0);
    dropFileInput.configExtraLines = {"1", "2"};
    std::vector<std::string> doorSys(52, "1");
    doorSys[0] = "COM1:";
    // USERINFO.DAT reads the DOOR.SYS beside it; for DOOR.SYS itself the test writes
    // its own file over this one.
    WriteFile("DOOR.SYS", Joined(doorSys));
  }
  // Every line "1": a number every field takes; GTUSER.BBS gets its one line.
  std::vector<std::string> ValidLines() const {
    if (GetParam().lineCount == 1) return {"A JANE ROE X 2400 ANSI 01/15/93 60 45 11:20"};
    std::vector<std::string> lines(static_cast<size_t>(GetParam().lineCount), "1");
    lines[0] = GetParam().nameLine == 1 ? "Jane Roe" : "COM1:";
    if (GetParam().nameLine) lines[static_cast<size_t>(GetParam().nameLine - 1)] = "Jane  roe";
    return lines;
  }
  std::string File() const { return GetParam().file; }
};

TEST_P(EveryFormatTest, MinutesBeyondTheFieldCountAsItsEnds) {
  if (!GetParam().minutesLine) GTEST_SKIP() << "no minutes line";
  std::vector<std::string> lines = ValidLines();
  std::string& minutes = lines[static_cast<size_t>(GetParam().minutesLine - 1)];
  minutes = GetParam().location == 130 ? "99999999" : "99999";
  Read(File(), lines);
  EXPECT_EQ(session.minutesLeft, 32767);
  minutes = "-" + minutes;
  ResetSession();
  Read(File(), lines);
  EXPECT_EQ(session.minutesLeft, -32768);
}

TEST_P(EveryFormatTest, OtherNumbersBeyondTheFieldAreOverflowAtTheFormatsLocation) {
  if (!GetParam().numberLine) GTEST_SKIP() << "no other 16-bit line";
  std::vector<std::string> lines = ValidLines();
  lines[static_cast<size_t>(GetParam().numberLine - 1)] = "32768";
  Fault fault = ReadFault(File(), Joined(lines));
  EXPECT_EQ(fault.code, kOverflow);
  EXPECT_EQ(fault.location, GetParam().location);
}

TEST_P(EveryFormatTest, NameGoesBackAsTheBbsWroteIt) {
  if (!GetParam().nameLine) GTEST_SKIP() << "the name is not written back";
  Read(File(), ValidLines());
  EXPECT_EQ(session.userNameAsRead, "Jane  roe");
  session.userName = "JANE ROE";  // as the poll keeps it for its own files
  std::vector<std::string> written = SplitLines(WriteBack());
  ASSERT_GE(written.size(), static_cast<size_t>(GetParam().nameLine));
  EXPECT_EQ(written[static_cast<size_t>(GetParam().nameLine - 1)], "Jane  roe");
}

// The whole file is replaced through a new file renamed over it, or not written at all.
TEST_P(EveryFormatTest, WriterReplacesTheFileOrLeavesItAlone) {
  Read(File(), ValidLines());
  struct stat before {};
  ASSERT_EQ(stat(File().c_str(), &before), 0);
  std::string bytes = ReadFile(File());
  WriteBack();
  struct stat after {};
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  if (GetParam().writtenBack) {
    EXPECT_NE(after.st_ino, before.st_ino);
  } else {
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(ReadFile(File()), bytes);
  }
}

// Lines past the format's own are written back after all of its own lines.
TEST_P(EveryFormatTest, ExtraLinesGoBackAsRead) {
  if (!GetParam().writtenBack) GTEST_SKIP() << "not written back";
  std::vector<std::string> lines = ValidLines();
  std::vector<std::string> extra = {" extra  one ", "", "\t3"};
  Read(File(), lines);
  std::vector<std::string> plain = SplitLines(WriteBack());
  plain.resize(static_cast<size_t>(GetParam().lineCount));
  ResetSession();
  dropFileInput.configNextLine = 0;
  lines.insert(lines.end(), extra.begin(), extra.end());
  Read(File(), lines);
  std::vector<std::string> expected = plain;
  expected.insert(expected.end(), extra.begin(), extra.end());
  EXPECT_EQ(WriteBack(), Joined(expected));
}

// LF-only and mixed line ends read like CR LF.
TEST_P(EveryFormatTest, LineEndingsDoNotMatter) {
  std::vector<std::string> lines = ValidLines();
  Read(File(), lines);
  std::string crlf = WriteBack();
  std::string mixed;
  for (size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + (i % 2 ? "\n" : "\r\n");
  for (const std::string& text : {Joined(lines, "\n"), mixed}) {
    ResetSession();
    dropFileInput.configNextLine = 0;
    Read(File(), text);
    EXPECT_EQ(WriteBack(), GetParam().writtenBack ? crlf : text);
  }
}

std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Empty, short, overlong and garbage files read without a crash, and what is read can
// be written back and read again. A failure is a fault at the format's location.
TEST_P(EveryFormatTest, BadFilesEndInAFaultOrARun) {
  std::vector<std::string> files = {"",
                                    "x",
                                    "x\r\n",
                                    std::string(200000, '7') + "\r\n",
                                    std::string(100000, 'a') + "\n",
                                    "\r\n\r\n\n\r\r"};
  for (unsigned seed = 1; seed <= 20; ++seed) files.push_back(Garbage(2000, seed));
  std::string many;
  for (int i = 0; i < 400; ++i) many += "1\n";
  files.push_back(many);
  for (const std::string& text : files) {
    ResetSession();
    dropFileInput.configNextLine = 0;
    Fault fault = ReadFault(File(), text);
    if (fault.code != 0) {
      EXPECT_EQ(fault.location, GetParam().location) << text.size();
      continue;
    }
    std::string written;
    try {
      written = WriteBack();
      if (GetParam().writtenBack) {
        EXPECT_LE(SplitLines(written).size(), kDropFileLineBound);
      }
      ResetSession();
      dropFileInput.configNextLine = 0;
      Name(File());
      RunDropFileStep(ReadDropFile);
    } catch (const Fault& fault) {
      ADD_FAILURE() << "fault " << fault.code << " at " << fault.location << " after a read of "
                    << text.size() << " bytes: " << written.substr(0, 200);
    } catch (const DoorExit&) {
      ADD_FAILURE() << "exit after a read of " << text.size() << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

using ExtraLinesTest = DropFileTest;

// With extra lines the end rules give way: an empty line 33 no longer ends DOOR.SYS.
TEST_F(ExtraLinesTest, DoorSysWithExtraLinesWritesAllItsOwnLinesFirst) {
  std::vector<std::string> lines(55, "1");
  lines[0] = "COM1:";
  lines[32] = "";
  lines[53] = "";
  std::vector<std::string> expected = lines;
  for (int flagLine : {6, 7, 8, 9, 38}) expected[flagLine - 1] = "N";
  expected[16] = "1--1";  // the date cut by positions
  expected[18] = "45";
  EXPECT_EQ(RoundTrip("DOOR.SYS", lines), Joined(expected));
}

TEST_F(ExtraLinesTest, OnlyLinesWithinTheReadingBoundAreKept) {
  std::vector<std::string> lines(300, "1");
  lines[0] = "COM1:";
  std::string written = RoundTrip("DOOR.SYS", lines);
  EXPECT_EQ(SplitLines(written).size(), kDropFileLineBound);
}

}  // namespace
