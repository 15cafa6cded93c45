/*
 * Exercises the two-row local status display and its help line against a fake console. The fixture
 * fills the shared session and terminal state with one known call at a fixed clock time, and a
 * test changes only the fields it is about before calling UpdateStatusLine or ToggleHelpLine.
 * Results are then read back from the fake screen's rows and attributes, and from the minute
 * counters the update writes into the session. Screen positions count from 1, whereas substr and
 * index positions on a row's text count from 0.
 */
#include "terminal/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "terminal/output.h"
#include "terminal/screen_save.h"
#include "tests/support/door_test.h"

namespace {

// An 80-column row with texts placed at 1-based columns.
class Row {
 public:
  // Overwrites as many characters as the text holds, so the row stays 80 wide as long as the text
  // ends by column 80. Returning the row lets calls be chained.
  Row& At(int column, const std::string& text) {
    text_.replace(column - 1, text.size(), text);
    return *this;
  }
  // Trailing blanks are cut so the result can be compared with RowText. On an all-blank row
  // find_last_not_of gives npos, and adding 1 wraps it to 0, which yields an empty string.
  std::string Text() const { return text_.substr(0, text_.find_last_not_of(' ') + 1); }

 private:
  std::string text_ = std::string(80, ' ');
};

class StatusLineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // With the clock at 14:05, logon at 13:50 and door start at 14:00, the expected values are 15
    // minutes used, 5 in the door and 60 - 5 = 55 remaining.
    fake.SetTime(1996, 3, 12, 14, 5, 9);
    session.localDisplay = true;
    session.localMode = false;
    session.nodeNumber = 7;
    session.connectSpeed = "14400";
    session.errorCorrected = true;
    session.userName = "JOHN DOE";
    // The trailing space is what separates title and version in the expected "Tallymo 1.0".
    session.doorTitle = "Tallymo ";
    session.doorVersion = "1.0";
    session.dropFileType = kDoorSys;
    session.logonTime = "13:50";
    // The same moment as logonTime, as minutes since midnight. The minutes used follow from this
    // number, so a test that moves the logon for the arithmetic changes this field.
    session.logonMinute = 13 * 60 + 50;
    session.doorStartMinute = 14 * 60;
    session.minutesLeft = 60;
    session.graphicsTerminal = true;
    session.lastDateOn = "03-11-96";
    session.securityLevel = 110;
    session.timesOn = 5;
    session.totalUploads = 3;
    session.totalDownloads = 12;
    terminal.cursorRow = 6;
    terminal.cursorColumn = 9;
  }
  const ConsoleScreen& Screen() { return fake.Screen(); }
};

TEST_F(StatusLineTest, DrawsBothStatusRows) {
  UpdateStatusLine();
  EXPECT_EQ(Screen().RowText(24), Row()
                                      .At(1, "7 (14400E) JOHN DOE")
                                      .At(34, "Tallymo 1.0")
                                      .At(71, " 15")
                                      .At(75, "13:50")
                                      .Text());
  EXPECT_EQ(Screen().RowText(25), Row()
                                      .At(1, "G")
                                      .At(3, "(03-11-96)")
                                      .At(15, "Sec(0)=110")
                                      .At(27, "Times On= 5   Up:Dn=3:12")
                                      .At(60, "HOME=Help")
                                      .At(71, " 55")
                                      .At(75, "14:05")
                                      .Text());
  const ScreenGrid& grid = Screen().Grid();
  EXPECT_EQ(grid.At(24, 1).attribute, 0x4E);
  EXPECT_EQ(grid.At(24, 2).attribute, 0x4E);
  // The node number's colour covers columns 1 and 2 even when the number has one digit; the normal
  // row colour starts at column 3.
  EXPECT_EQ(grid.At(24, 3).attribute, 0x70);
  EXPECT_EQ(grid.At(25, 80).attribute, 0x70);
  // Back to the session window, colour and cursor.
  EXPECT_EQ(Screen().WindowTop(), 1);
  // Rows 24 and 25 must lie outside the window again after drawing, or later session output could
  // scroll or overwrite them.
  EXPECT_EQ(Screen().WindowBottom(), 23);
  EXPECT_EQ(Screen().Attribute(), 0x0F);
  EXPECT_EQ(grid.cursorRow, 6);
  EXPECT_EQ(grid.cursorColumn, 9);
  EXPECT_TRUE(grid.cursorVisible);
}

TEST_F(StatusLineTest, RowFactsThatDependOnTheSession) {
  session.nodeNumber = 12;
  session.localMode = true;  // no "E" on a local call
  session.graphicsTerminal = false;
  session.dropFileType = kPcboardSys;
  session.carriesNextFlag = true;  // as reading PCBOARD.SYS records it
  session.sysopNextFlag = "N";
  session.userName = std::string(40, 'U');
  UpdateStatusLine();
  std::string top = Screen().RowText(24);
  // A two-digit node number fills both of its columns, so the bracket follows directly, where node
  // 7 leaves a blank.
  EXPECT_EQ(top.substr(0, 10), "12(14400) ");
  // The name reaches past the centre, so the title follows two columns after it.
  EXPECT_EQ(top.substr(49, 3), "U  ");
  // The prefix takes 10 columns and the name 40, ending at column 50. Two blanks put the title at
  // column 53, index 52, instead of its centred place at column 34.
  EXPECT_EQ(top.substr(52, 11), "Tallymo 1.0");
  EXPECT_EQ(top[73], 'N');
  EXPECT_EQ(Screen().Grid().At(24, 74).attribute, 0xF0);
  EXPECT_EQ(Screen().RowText(25)[0], 'A');
}

struct TimesOnCase {
  int16_t timesOn;
  const char* shown;
};

class TimesOnTest : public StatusLineTest, public ::testing::WithParamInterface<TimesOnCase> {};

// Counts below 10 are padded on both sides to three characters, 42 is expected with no padding,
// and from 1,000 a comma is added. Longer counts push the Up:Dn part to the right, so the
// comparison covers the text through that part.
TEST_P(TimesOnTest, Formats) {
  session.timesOn = GetParam().timesOn;
  UpdateStatusLine();
  std::string expected = std::string("Times On=") + GetParam().shown + "  Up:Dn=3:12";
  EXPECT_EQ(Screen().RowText(25).substr(26, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, TimesOnTest,
                         ::testing::Values(TimesOnCase{5, " 5 "}, TimesOnCase{42, "42"},
                                           TimesOnCase{999, "999"}, TimesOnCase{1234, "1,234"},
                                           TimesOnCase{10000, "10,000"},
                                           TimesOnCase{32767, "32,767"}));

// Times are minutes of the day: 14:05 is 845, and 845 - 1285 = -440, which plus 1440 gives 1000.
// Remaining time is 1200 less the 5 minutes in the door. Four digits start one column earlier than
// three, so both widths end at column 73.
TEST_F(StatusLineTest, MinutesAbove999StartAtColumn70) {
  session.logonMinute = 1285;  // 1000 minutes before 14:05, across midnight
  session.minutesLeft = 1200;
  UpdateStatusLine();
  EXPECT_EQ(session.minutesUsed, 1000);
  EXPECT_EQ(session.minutesRemaining, 1195);
  EXPECT_EQ(Screen().RowText(24).substr(68, 6), " 1000 ");
  EXPECT_EQ(Screen().RowText(25).substr(68, 6), " 1195 ");
}

// One row of the counter table. Values are filled in by position, so the order of the fields must
// match the initialisers below; doorStart and logon are minutes since midnight.
struct CounterCase {
  const char* name;
  int hour, minute;
  int16_t doorStart, logon, minutesLeft, adjust;
  int16_t inDoor, used, remaining;
};

class TimeCounterTest : public StatusLineTest, public ::testing::WithParamInterface<CounterCase> {};

// Turning the local display off must stop only the drawing: the three counters are still updated,
// while the grid stays equal to that of a newly built screen.
TEST_P(TimeCounterTest, Counters) {
  const CounterCase& c = GetParam();
  session.localDisplay = false;
  fake.SetTime(1996, 3, 12, c.hour, c.minute, 30);
  session.doorStartMinute = c.doorStart;
  session.logonMinute = c.logon;
  session.minutesLeft = c.minutesLeft;
  session.sysopAdjustMinutes = c.adjust;
  UpdateStatusLine();
  EXPECT_EQ(session.minutesInDoor, c.inDoor);
  EXPECT_EQ(session.minutesUsed, c.used);
  EXPECT_EQ(session.minutesRemaining, c.remaining);
  EXPECT_EQ(Screen().Grid(), ConsoleScreen().Grid());  // the local display is off: nothing drawn
}

// Remaining time is minutesLeft minus minutes in the door minus adjust, so a negative adjust adds
// time: 30 - 20 + 5 = 15. The result is held between 0 and the int16_t maximum: 30 - 31 gives 0,
// and 32767 + 5 stays 32767. Across midnight 1440 is added, as in 5 - 1430 + 1440 = 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeCounterTest,
    ::testing::Values(CounterCase{"DoorStartedBeforeMidnight", 0, 5, 1430, 1430, 60, 0, 15, 15, 45},
                      CounterCase{"LogonBeforeMidnight", 0, 5, 2, 1435, 60, 0, 3, 10, 57},
                      CounterCase{"NeverNegative", 10, 31, 600, 600, 30, 0, 31, 31, 0},
                      CounterCase{"SysopAddedTime", 10, 20, 600, 590, 30, -5, 20, 30, 15},
                      CounterCase{"ExtraTimeNeverWraps", 10, 0, 600, 600, 32767, -5, 0, 0, 32767}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusLineTest, HelpLineForPcboardTypes) {
  session.dropFileType = kPcboardSys;
  session.carriesNextFlag = true;  // as reading PCBOARD.SYS records it
  session.printerOn = true;
  session.pageBellOn = false;
  session.callerAlarmOn = true;
  ToggleHelpLine();
  EXPECT_EQ(terminal.helpLineShown, 1);
  // The bytes 0x18 to 0x1b are the up, down, right and left arrows in the PC character set. Each
  // is followed by a space, which ends the hex escape; a hex digit there would be read as part of
  // it.
  EXPECT_EQ(Screen().RowText(24),
            "7 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
            "\x1b = Level-");
  EXPECT_EQ(Screen().RowText(25),
            "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat");
  EXPECT_EQ(Screen().WindowBottom(), 23);
}

TEST_F(StatusLineTest, HelpLineForOtherTypesAndBackToFreshStatus) {
  session.nodeNumber = 12;
  ToggleHelpLine();
  EXPECT_EQ(Screen().RowText(24),
            "12 \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = "
            "Subtract Level");
  // Index 10 is just past "  F3=Print", so this reads the printer switch.
  EXPECT_EQ(Screen().RowText(25).substr(10, 3), "[N]");
  // Moving the clock between the toggles shows that leaving the help line recalculates the status:
  // the row reads 14:09, and the time in the door becomes 9 minutes, counted from 14:00.
  fake.SetTime(1996, 3, 12, 14, 9, 0);
  ToggleHelpLine();
  EXPECT_EQ(terminal.helpLineShown, 0);
  EXPECT_EQ(Screen().RowText(25).substr(74), "14:09");
  EXPECT_EQ(session.minutesInDoor, 9);
}

// The toggle flips helpLineShown even when nothing may be drawn, so the state is already right if
// the display is later turned on.
TEST_F(StatusLineTest, HelpLineStateMovesWithTheDisplayOff) {
  session.localDisplay = false;
  ToggleHelpLine();
  EXPECT_EQ(terminal.helpLineShown, 1);
  EXPECT_EQ(Screen().Grid(), ConsoleScreen().Grid());
  ToggleHelpLine();
  EXPECT_EQ(terminal.helpLineShown, 0);
  EXPECT_EQ(Screen().Grid(), ConsoleScreen().Grid());
}

// Cells are stored row by row, at (row - 1) * 80 + (column - 1), so row 25, column 80 lands at 24
// * 80 + 79 = 1999. The buffer starts zeroed, so finding a blank with attribute 0x07 at index 1
// proves that cells the test never wrote are copied too.
TEST_F(StatusLineTest, SaveLocalScreenCopiesCharacterAndAttribute) {
  fake.Screen().PutCell(1, 1, 'A', 0x17);
  fake.Screen().PutCell(25, 80, 'Z', 0xCE);
  ScreenBuffer buffer{};
  SaveLocalScreen(buffer);
  EXPECT_EQ(buffer[0], (ScreenCell{'A', 0x17}));
  EXPECT_EQ(buffer[1], (ScreenCell{' ', 0x07}));
  EXPECT_EQ(buffer[1999], (ScreenCell{'Z', 0xCE}));
}

}  // namespace
