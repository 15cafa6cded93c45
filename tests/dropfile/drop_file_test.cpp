/*
 * Checks how a drop file is recognised and dispatched, and the helpers its readers and writers
 * share. A path is matched by its ending to a row of the format table, and that row supplies the
 * reader, the writer and the location code put into faults. The number and text helpers are tested
 * directly, without a session; tests that touch files or the session run on DoorTest.
 */
#include <sys/stat.h>

#include <cmath>
#include <cstdint>

#include "dropfile/drop_file_engine.h"
#include "session/session.h"
#include "tests/support/door_test.h"

namespace {

struct NameCase {
  const char* name;
  const char* path;  // upper-cased, as the start-up leaves it
  int type;          // 0: not recognised
};

class DropFileNameTest : public ::testing::TestWithParam<NameCase> {};

// No match is a null pointer, shown here as 0; the table's types start at 1, so the two cannot be
// confused.
TEST_P(DropFileNameTest, RecognisedByTheEndOfThePath) {
  const DropFileFormat* format = FindDropFileFormat(GetParam().path);
  EXPECT_EQ(format ? format->type : 0, GetParam().type);
}

// Only the end of the path counts, so SFDOOR.SYS passes as DOOR.SYS, while a further suffix such
// as .BAK prevents a match. The lookup does not change case: callers must pass an upper-cased
// path.
INSTANTIATE_TEST_SUITE_P(
    Names, DropFileNameTest,
    ::testing::Values(NameCase{"PcboardSys", "C:/PCB/PCBOARD.SYS", kPcboardSys},
                      NameCase{"UsersSys", "C:/PCB/USERS.SYS", kUsersSys},
                      NameCase{"PcbUsersSys", "/BBS/PCBUSERS.SYS", kUsersSys},
                      NameCase{"DoorSys", "/BBS/NODE1/DOOR.SYS", kDoorSys},
                      NameCase{"DoorSysAlone", "DOOR.SYS", kDoorSys},
                      NameCase{"EndsInDoorSys", "/BBS/SFDOOR.SYS", kDoorSys},
                      NameCase{"CallinfoBbs", "/BBS/CALLINFO.BBS", kCallinfoBbs},
                      NameCase{"ChainTxt", "/BBS/CHAIN.TXT", kChainTxt},
                      NameCase{"Dorinfo1Def", "/BBS/DORINFO1.DEF", kDorinfoDef},
                      NameCase{"DorinfoADef", "DORINFOA.DEF", kDorinfoDef},
                      NameCase{"DorinfoDef", "/BBS/DORINFO.DEF", kDorinfoDef},
                      // 13 characters: the last 12 no longer hold "DORINFO".
                      NameCase{"Dorinfo12Def", "/BBS/DORINFO12.DEF", 0},
                      NameCase{"SfdoorsDat", "/BBS/SFDOORS.DAT", kSfdoorsDat},
                      NameCase{"UserinfoDat", "/BBS/USERINFO.DAT", kUserinfoDat},
                      NameCase{"GtuserBbs", "/BBS/GTUSER.BBS", kGtuserBbs},
                      NameCase{"TribbsSys", "/BBS/TRIBBS.SYS", kTribbsSys},
                      NameCase{"Door32Sys", "/BBS/NODE3/DOOR32.SYS", kDoor32Sys},
                      NameCase{"LowerCaseIsNotUpperCased", "/bbs/door.sys", 0},
                      NameCase{"Suffix", "/BBS/DOOR.SYS.BAK", 0}, NameCase{"Shorter", "OOR.SYS", 0},
                      NameCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DropFileTableTest, RowsInOrderWithTheirLocationCodes) {
  std::vector<std::pair<int, int>> rows;
  for (const DropFileFormat& format : DropFileFormats()) {
    rows.emplace_back(format.type, format.locationCode);
  }
  std::vector<std::pair<int, int>> expected = {{1, 50},  {2, 0},   {3, 30},  {4, 20},
                                               {5, 130}, {6, 40},  {7, 120}, {8, 75},
                                               {9, 45},  {10, 73}, {11, 32}};
  EXPECT_EQ(rows, expected);
}

// Which rows read, which write back, and which carry the sysop's next-step mark.
TEST(DropFileTableTest, ReadOnlyAndNextFlagColumns) {
  // Each string has one character per row in table order. All eleven rows can be read; rows 5, 9
  // and 11 have no writer, and only rows 1 and 2 carry the flag.
  std::string read, written, nextFlag;
  for (const DropFileFormat& format : DropFileFormats()) {
    read += format.read ? "R" : "-";
    written += format.write ? "W" : "-";
    nextFlag += format.carriesNextFlag ? "N" : "-";
  }
  EXPECT_EQ(read, "RRRRRRRRRRR");
  EXPECT_EQ(written, "WWWW-WWW-W-");
  EXPECT_EQ(nextFlag, "NN---------");
}

using ReadDropFileTest = DoorTest;

TEST_F(ReadDropFileTest, UnknownNameIsAConfigurationError) {
  session.dropFilePath = session.dropFilePathAsWritten = "/BBS/EXITINFO.BBS";
  // An unrecognised name ends the program before a format is chosen, so dropFileType stays
  // kNoDropFile.
  ExpectExit([] { RunDropFileStep(ReadDropFile); });
  EXPECT_EQ(fake.bells, 1);
  EXPECT_EQ(fake.Screen().Dump(1, 5),
            "\n"
            "Configuration error!  You must specify the path to one of the following:\n"
            "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\n"
            "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS, or DOOR32.SYS.\n");
  EXPECT_NEAR(fake.sleptSeconds, 3, 0.1);
  EXPECT_EQ(session.dropFileType, kNoDropFile);
}

// A path that would be recognised is not enough: WriteDropFile needs the format that a read leaves
// in the session.
TEST_F(ReadDropFileTest, WriteWithoutAReadWritesNothing) {
  session.dropFilePath = session.dropFilePathAsWritten = "DOOR.SYS";
  WriteDropFile();
  EXPECT_EQ(ReadFile("DOOR.SYS"), "");
}

// A text, the number it starts with and that number rounded; both field widths must give the same
// result.
struct NumberCase {
  const char* text;
  double value;
  int16_t field;
};

class NumericValueTest : public ::testing::TestWithParam<NumberCase> {};

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.51 is past the tie and gives
// 3.
TEST_P(NumericValueTest, LeadingNumberRoundedHalfToEven) {
  EXPECT_DOUBLE_EQ(NumericValue(GetParam().text), GetParam().value);
  EXPECT_EQ(NumberField16(GetParam().text), GetParam().field);
  EXPECT_EQ(NumberField32(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValueTest,
    ::testing::Values(NumberCase{"2.5", 2.5, 2}, NumberCase{"3.5", 3.5, 4},
                      NumberCase{"-2.5", -2.5, -2}, NumberCase{"-3.5", -3.5, -4},
                      NumberCase{"  12abc", 12, 12}, NumberCase{"+7", 7, 7}, NumberCase{"-", 0, 0},
                      NumberCase{"", 0, 0}, NumberCase{".5", 0.5, 0}, NumberCase{"1.5", 1.5, 2},
                      NumberCase{"1.2.3", 1.2, 1}, NumberCase{"2.51", 2.51, 3},
                      NumberCase{"5.", 5, 5}, NumberCase{"1e3", 1, 1}, NumberCase{"- 5", 0, 0},
                      NumberCase{"x12", 0, 0}, NumberCase{"\t12", 0, 0},
                      NumberCase{"32767", 32767, 32767}, NumberCase{"-32768.5", -32768.5, -32768},
                      NumberCase{"0.0000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000"
                                 "000000000000000000000000000000000000001",
                                 0, 0}));

// Whole numbers are summed up to 15 digits and longer ones read by strtod: both give
// the double nearest the digits, and a minus zero stays one.
TEST(NumericValueTest, WholeNumbersExactAtAnyLength) {
  EXPECT_EQ(NumericValue("999999999999999"), 999999999999999.0);
  EXPECT_EQ(NumericValue(" -123456789012345xyz"), -123456789012345.0);
  EXPECT_EQ(NumericValue("9007199254740993"), 9007199254740992.0);  // 2^53 + 1: ties to even
  // The leading zeros make this 21 digits long, which takes the strtod way and must still give 42.
  EXPECT_EQ(NumericValue("000000000000000000042"), 42.0);
  // Minus zero compares equal to zero, so only the sign bit can tell them apart.
  EXPECT_TRUE(std::signbit(NumericValue("-0")));
}

// The range is checked after rounding: 32767.5 becomes 32768 and no longer fits. The last text,
// with 400 zeros, is too large even for a double and must end in the same fault.
TEST(NumberFieldTest, ValueOutsideTheFieldIsOverflow) {
  for (const std::string& text : std::vector<std::string>{
           "32767.5", "32768", "-32769", "99999999999", "1" + std::string(400, '0')}) {
    try {
      NumberField16(text);
      ADD_FAILURE() << text << " fits a 16-bit field";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.code, kOverflow) << text;
      // The helper does not know which file it serves, so it leaves the location at 0;
      // ReadDropFile's faults carry the code of the format.
      EXPECT_EQ(fault.location, 0) << text;
    }
  }
  EXPECT_EQ(NumberField32("40000"), 40000);
  EXPECT_EQ(NumberField32("-2147483648"), INT32_MIN);
  EXPECT_THROW(NumberField32("2147483648"), Fault);
  // Every ordering comparison with NaN is false, so a range check that only looks for values too
  // small or too large would let it through.
  EXPECT_THROW(ToInt16(std::nan("")), Fault);
}

TEST(DropFileHelperTest, PortAndMinuteOfDay) {
  EXPECT_EQ(PortFromText("COM2:"), 2);
  EXPECT_EQ(PortFromText("COM12"), 12);
  EXPECT_EQ(PortFromText("COM"), 0);
  EXPECT_EQ(PortFromText(""), 0);
  EXPECT_EQ(MinuteOfDay("23:59"), 1439);
  EXPECT_EQ(MinuteOfDay("00:00"), 0);
  // The hour comes from "9:" and gives 9 * 60 = 540; the last two characters, ":5", add 0.
  EXPECT_EQ(MinuteOfDay("9:5"), 540);  // ":5" is not a number
  EXPECT_EQ(MinuteOfDay(""), 0);
}

// Positions count from 1, so MidText("abcdef", 4, 2) starts at d. A length past the end is cut and
// a start past the end gives an empty text, so callers can slice short lines without checking.
// Trim removes blanks but not tabs, and UpperCase leaves bytes beyond ASCII alone.
TEST(DropFileHelperTest, TextSlicesStayInsideTheText) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\ta "), "\ta");
  EXPECT_EQ(UpperCase("rip\xe4z"), "RIP\xe4Z");
  EXPECT_EQ(LeftText("ab", 5), "ab");
  EXPECT_EQ(RightText("ab", 5), "ab");
  EXPECT_EQ(RightText("abc", 2), "bc");
  EXPECT_EQ(MidText("abcdef", 4, 2), "de");
  EXPECT_EQ(MidText("abc", 3, 5), "c");
  EXPECT_EQ(MidText("abc", 9, 2), "");
  EXPECT_EQ(MidText("abc", 2), "bc");
  EXPECT_EQ(NumberText(-12), "-12");
  EXPECT_EQ(YesNo(true) + YesNo(false), "YN");
}

// The result has exactly the number of lines asked for, so readers can index it without a length
// check. Six lines are cut to four or filled up to eight with empty ones; passing false keeps the
// blanks around the text.
TEST_F(ReadDropFileTest, DropLinesPadMissingLinesAndCutExtraOnes) {
  WriteFile("X.TXT", "  a  \r\nb\n\n c\nd\ne\n");
  EXPECT_EQ(ReadDropLines("X.TXT", 4), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(ReadDropLines("X.TXT", 8, false),
            (std::vector<std::string>{"  a  ", "b", "", " c", "d", "e", "", ""}));
}

// A sibling is looked for in the drop file's directory, and an existing one comes back in the case
// used on disk. If the file is not there, the path stays as configured, even where the directory
// exists in another case: NODE2/CHAIN.TXT, not Node2/CHAIN.TXT.
TEST_F(ReadDropFileTest, SiblingAndOpenPathsFollowTheFilesCase) {
  ASSERT_EQ(mkdir("Node2", 0755), 0);
  WriteFile("Node2/UserInfo.Dat", "x");
  WriteFile("Node2/door.sys", "x");
  session.dropFilePathAsWritten = "NODE2/USERINFO.DAT";
  session.dropFilePath = "NODE2/USERINFO.DAT";
  EXPECT_EQ(DropFileOpenPath(), "Node2/UserInfo.Dat");
  EXPECT_EQ(SiblingOpenPath("DOOR.SYS"), "Node2/door.sys");
  EXPECT_EQ(SiblingOpenPath("CHAIN.TXT"), "NODE2/CHAIN.TXT");
  session.dropFilePathAsWritten = "nowhere/Door.Sys";
  EXPECT_EQ(DropFileOpenPath(), "nowhere/Door.Sys");
}

}  // namespace
