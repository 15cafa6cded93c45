/*
 * Presses the sysop's keys during a remote caller's session and checks time, security level, flags
 * and the two status rows. Keys go in either through fake.LocalKey, to be picked up while
 * WaitHotKey or ReadLine waits, or directly through RunSysopKey, whose result tells whether the
 * key ends the input. Tests of the first kind also queue something from the caller, or a key that
 * ends the door, to bring the wait to an end.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/kernel/remote_caller.h"

namespace {

class SysopKeysTest : public RemoteCallerTest {
 protected:
  // Row 25, columns 71 to 73: substr counts from 0. The number is right-aligned in three places,
  // so 35 reads " 35".
  std::string MinutesLeftShown() { return fake.Screen().RowText(25).substr(70, 3); }
};

TEST_F(SysopKeysTest, UpArrowAtAPromptGivesFiveMinutesAtOnce) {
  GiveMinutes(30);
  fake.LocalKey(kUpKey);
  // The caller's byte comes one second later, so the arrow is handled first and the wait then
  // ends: 30 + 5 = 35.
  fake.CallerSends("x", 1);
  WaitHotKey();
  EXPECT_EQ(kernel.inputResult, "x");
  EXPECT_EQ(session.minutesRemaining, 35);
  EXPECT_EQ(MinutesLeftShown(), " 35");
}

TEST_F(SysopKeysTest, TwoUpArrowsSaveACallerWithTwoMinutesLeft) {
  // Two minutes is the least a caller can have without being timed out; two presses make it 2 + 5
  // + 5 = 12.
  GiveMinutes(2);
  fake.LocalKey(kUpKey);
  fake.LocalKey(kUpKey);
  fake.CallerSends("x", 1);
  WaitHotKey();
  EXPECT_EQ(session.minutesRemaining, 12);
  EXPECT_EQ(MinutesLeftShown(), " 12");
}

struct ArrowCase {
  // Points to the key's string, which is read only when the test runs.
  const std::string* key;
  int adjust, security;
};

class ArrowKeyTest : public SysopKeysTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowKeyTest, ChangesTimeOrLevel) {
  session.securityLevel = 10;
  EXPECT_FALSE(RunSysopKey(*GetParam().key));
  EXPECT_EQ(session.sysopAdjustMinutes, GetParam().adjust);
  EXPECT_EQ(session.securityLevel, 10 + GetParam().security);
  // The adjustment is subtracted from the time left, so the up arrow stores -5 and the caller gets
  // 60 - (-5) = 65 minutes.
  EXPECT_EQ(session.minutesRemaining, 60 - GetParam().adjust);
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowKeyTest,
                         ::testing::Values(ArrowCase{&kUpKey, -5, 0}, ArrowCase{&kDownKey, 5, 0},
                                           ArrowCase{&kRightKey, 0, 1},
                                           ArrowCase{&kLeftKey, 0, -1}));

struct FlagCase {
  const std::string* key;
  // A pointer to member lets one test body switch whichever flag the case names, through
  // session.*c.flag.
  bool DoorSession::*flag;
  int helpColumn;  // where the help line shows Y or N for it
};

class FlagKeyTest : public SysopKeysTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagKeyTest, TogglesAndShowsTheHelpLine) {
  const FlagCase& c = GetParam();
  struct Step {
    bool before, after;
    char shown;
  };
  for (Step step : {Step{true, false, 'N'}, Step{false, true, 'Y'}}) {
    session.*c.flag = step.before;
    // With the help line already showing, the key must repaint it at once and leave it showing.
    terminal.helpLineShown = 1;
    RunSysopKey(*c.key);
    EXPECT_EQ(session.*c.flag, step.after);
    EXPECT_EQ(terminal.helpLineShown, 1);
    // helpColumn counts from 1 and the string from 0, hence the - 1.
    EXPECT_EQ(fake.Screen().RowText(25)[c.helpColumn - 1], step.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagKeyTest,
                         ::testing::Values(FlagCase{&kF3Key, &DoorSession::printerOn, 12},
                                           FlagCase{&kF4Key, &DoorSession::pageBellOn, 24},
                                           FlagCase{&kF7Key, &DoorSession::callerAlarmOn, 47}));

TEST_F(SysopKeysTest, HomeSwapsStatusAndHelp) {
  RunSysopKey(kHomeKey);
  EXPECT_EQ(terminal.helpLineShown, 1);
  EXPECT_TRUE(fake.Screen().RowText(25).starts_with("  F3=Print["));
  RunSysopKey(kHomeKey);
  EXPECT_EQ(terminal.helpLineShown, 0);
  EXPECT_FALSE(fake.Screen().RowText(25).starts_with("  F3=Print["));
}

TEST_F(SysopKeysTest, F9SwitchesTheLocalDisplayBothWays) {
  fake.Screen().Write("the menu");
  RunSysopKey(kF9Key);
  EXPECT_FALSE(session.localDisplay);
  const ConsoleScreen& screen = fake.Screen();
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.RowText(25), "");
  EXPECT_FALSE(screen.Grid().cursorVisible);
  // With the display off the window spans 25 rows; switched on again it ends at row 23, which
  // keeps rows 24 and 25 for the status lines.
  EXPECT_EQ(screen.WindowBottom(), 25);

  PrintAt("unseen",
          {.foreground = Colour::kWhite, .row = 5, .column = 1});  // the caller still gets it
  EXPECT_EQ(screen.RowText(5), "");
  EXPECT_NE(fake.sent.find("unseen"), std::string::npos);

  RunSysopKey(kF9Key);
  EXPECT_TRUE(session.localDisplay);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_TRUE(screen.Grid().cursorVisible);
  EXPECT_NE(screen.RowText(24).find("JOHN CALLER"), std::string::npos);
  EXPECT_EQ(screen.RowText(5), "");  // the caller's screen is not repainted locally
}

TEST_F(SysopKeysTest, F8DropsTheCallerWithTheFarewell) {
  // Gives the door a drop file to write back as it ends; its lines, checked last, show that F8
  // took the orderly way out.
  UseDoorSys();
  fake.LocalKey(kF8Key);
  ExpectExit([this] { WaitHotKey(); });
  EXPECT_NE(fake.sent.find("Thank you for using "), std::string::npos);
  EXPECT_FALSE(DropFileLines().empty());
}

struct NextFlagCase {
  DropFileType dropFileType;
  const std::string* key;
  const char* before;
  const char* after;
};

class NextFlagTest : public SysopKeysTest, public ::testing::WithParamInterface<NextFlagCase> {};

TEST_P(NextFlagTest, TogglesOnlyForPcboardFormats) {
  session.dropFileType = GetParam().dropFileType;
  session.sysopNextFlag = GetParam().before;
  RunSysopKey(*GetParam().key);
  EXPECT_EQ(session.sysopNextFlag, GetParam().after);
}

// The flag holds one letter or a blank. Its own key clears it, and the other key's letter is
// replaced, so Alt-N turns X into N. For kDoorSys and kDorinfoDef the blank must stay.
INSTANTIATE_TEST_SUITE_P(Types, NextFlagTest,
                         ::testing::Values(NextFlagCase{kPcboardSys, &kAltXKey, " ", "X"},
                                           NextFlagCase{kPcboardSys, &kAltXKey, "X", " "},
                                           NextFlagCase{kUsersSys, &kAltNKey, " ", "N"},
                                           NextFlagCase{kUsersSys, &kAltNKey, "N", " "},
                                           NextFlagCase{kUsersSys, &kAltNKey, "X", "N"},
                                           NextFlagCase{kDoorSys, &kAltXKey, " ", " "},
                                           NextFlagCase{kDorinfoDef, &kAltNKey, " ", " "}));

TEST_F(SysopKeysTest, EscEndsOnlyAChatAndF10StartsNoSecondChat) {
  EXPECT_FALSE(RunSysopKey(kEscKey));
  // With a chat marked active, F10 must do nothing and send nothing, while Esc now returns true
  // and replaces the half-typed line with the Esc character.
  kernel.chatActive = 1;
  kernel.inputResult = "half a line";
  EXPECT_FALSE(RunSysopKey(kF10Key));
  EXPECT_EQ(fake.sent, "");
  EXPECT_TRUE(RunSysopKey(kEscKey));
  EXPECT_EQ(kernel.inputResult, "\x1b");
}

TEST_F(SysopKeysTest, KeysLeaveTheTypedTextInPlace) {
  fake.CallerSends("ab");
  // The sysop's keys arrive at second 1, between "ab" and "c", so handling them must not disturb
  // the line being typed.
  fake.LocalKey(kUpKey, 1);
  fake.LocalKey(kHomeKey, 1);
  fake.CallerSends("c\r", 2);
  ReadLine();
  EXPECT_EQ(kernel.inputResult, "abc");
}

}  // namespace
