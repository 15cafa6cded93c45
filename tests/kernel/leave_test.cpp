/*
 * Checks what LeaveDoor does on the way out: the farewell to the caller, the drop file written
 * back, and the release of the link. The mode string decides whether a farewell is sent, while the
 * session's drop file type, its local mode and the LOCAL command word decide the rest. LeaveDoor
 * does not return normally, so the tests run it inside ExpectExit and then look at the fake's
 * record of bytes sent, closes and sleeps. SetUp gives the plainest remote case, and each test
 * changes only the settings it is about.
 */
#include <sys/stat.h>

#include <string>

#include "dropfile/dropfile.h"
#include "kernel/kernel.h"
#include "platform/files.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/support/door_test.h"

namespace {

// A remote caller on a plain terminal whose session writes nothing back (CHAIN.TXT), so
// only the farewell reaches the link.
class LeaveTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    session.doorTitle = "Tallymo!";
    session.configBbsName = " Harbour Lights ";  // 14 characters once trimmed
    session.dropFileType = kChainTxt;
    session.localMode = false;
    session.localDisplay = false;
    session.graphicsTerminal = false;
    session.ansiEnabled = false;
    kernel.serialOpened = true;
  }
  // Returns all that was sent since the fake's record was last cleared, not just this call's
  // bytes.
  std::string Leave(const std::string& mode) {
    ExpectExit([&] { LeaveDoor(mode); });
    return fake.sent;
  }
};

std::string Blanks(size_t count) {
  return std::string(count, ' ');
}

TEST_F(LeaveTest, FarewellIndentsPlainTerminal) {
  // 28 visible title characters: 26 blanks; a 41-character reload line: 19.5 -> 20.
  EXPECT_EQ(Leave("Y"), "\r\n" + Blanks(26) + "Thank you for using Tallymo!\r\n\r\n" + Blanks(20) +
                            "Please wait while Harbour Lights reloads. \r\n");
  EXPECT_EQ(fake.closes, 1);
  EXPECT_FALSE(fake.linkOpen);
}

TEST_F(LeaveTest, ReloadIndentRoundsHalfToEven) {
  // With the 19.5 that became 20 above, this 18.5 becoming 18 pins the rounding: rounding halves
  // up would give 19 here.
  session.configBbsName = "The Picture Shop";  // 43 visible characters: 18.5 -> 18
  EXPECT_EQ(Leave("y"), "\r\n" + Blanks(26) + "Thank you for using Tallymo!\r\n\r\n" + Blanks(18) +
                            "Please wait while The Picture Shop reloads. \r\n");
}

TEST_F(LeaveTest, LongTitleGetsIndentOne) {
  // The line is 90 characters, wider than the screen, so centring would give a negative indent;
  // one blank is the least used.
  session.doorTitle = std::string(70, 'T');
  std::string firstLine = "\r\n Thank you for using " + session.doorTitle + "\r\n";
  EXPECT_EQ(Leave("Y").substr(0, firstLine.size()), firstLine);
}

TEST_F(LeaveTest, GraphicsTerminalIsCentredByPrintAt) {
  session.graphicsTerminal = true;
  // The reload text takes columns 19 to 59, so its trailing blank is placed separately at column
  // 60. With ansiEnabled off there are positions and resets but no colours.
  EXPECT_EQ(Leave("Y"), "\r\n" + Esc("[2;26f") + "Thank you for using Tallymo!" + Esc("[0m") +
                            "\r\n\r\n" + Esc("[4;19f") +
                            "Please wait while Harbour Lights reloads." + Esc("[0m") +
                            Esc("[4;60f") + " " + Esc("[0m") + "\r\n");
}

TEST_F(LeaveTest, OtherModesLeaveSilently) {
  for (const char* mode : {"N", "G", ""}) {
    fake.sent.clear();
    // Set again so that each mode starts with an open link, as after SetUp.
    kernel.serialOpened = true;
    EXPECT_EQ(Leave(mode), "") << mode;
  }
}

TEST_F(LeaveTest, LocalCommandWritesNothingBack) {
  SetCommandLine({"LOCAL"});
  // A complete drop file setup, so that only the LOCAL word can be the reason why no file appears.
  session.dropFileType = kDoorSys;
  session.dropFilePath = session.dropFilePathAsWritten = "DOOR.SYS";
  session.localMode = true;
  EXPECT_EQ(Leave("Y"), "");
  EXPECT_FALSE(FileExists("DOOR.SYS"));
  EXPECT_NE(fake.Screen().Dump().find("\nReturning you to DOS"), std::string::npos);
  EXPECT_EQ(fake.closes, 0);
}

TEST_F(LeaveTest, LocalDropFileSessionWritesBackButKeepsLink) {
  session.dropFileType = kDoorSys;
  session.dropFilePath = session.dropFilePathAsWritten = "DOOR.SYS";
  // Local mode without the LOCAL word: the BBS still gets its drop file back, but there is no link
  // to release.
  session.localMode = true;
  Leave("N");
  EXPECT_TRUE(FileExists("DOOR.SYS"));
  EXPECT_EQ(fake.closes, 0);
}

TEST_F(LeaveTest, NoDropFileTypeShowsErrorScreen) {
  session.dropFileType = kNoDropFile;
  Leave("N");
  EXPECT_EQ(fake.bells, 1);
  EXPECT_EQ(fake.Screen().RowText(20), Blanks(19) + "Error writing System File!!");
  EXPECT_EQ(fake.Screen().Grid().At(8, 21).attribute, 207);  // the banner's E
  // The error screen stays for four seconds, and the link is released all the same.
  EXPECT_DOUBLE_EQ(fake.sleptSeconds, 4);
  EXPECT_EQ(fake.closes, 1);
}

TEST_F(LeaveTest, FailedDropFileWriteIsRunTimeError) {
  session.dropFileType = kDoorSys;
  // The directory does not exist, so the write fails. The Fault has to pass out of LeaveDoor to
  // the error trap, hence the catch here in place of ExpectExit.
  session.dropFilePath = session.dropFilePathAsWritten = "missing/DOOR.SYS";
  bool faulted = false;
  try {
    LeaveDoor("N");
  } catch (const Fault&) {
    faulted = true;
  }
  EXPECT_TRUE(faulted);
  EXPECT_EQ(fake.closes, 0);  // the error trap ends the program without releasing
}

TEST_F(LeaveTest, CarrierLossDuringFarewellEndsThroughInnerLeave) {
  session.dropFileType = kDoorSys;
  session.dropFilePath = session.dropFilePathAsWritten = "DOOR.SYS";
  // The trap has to be armed before the hang-up, since it is what starts the second, inner
  // LeaveDoor from within the farewell's output.
  ArmCarrierTrap();
  fake.HangUpWhileSending();
  Leave("Y");
  for (const std::string& send : fake.sends) {
    EXPECT_EQ(send.find("Thank you"), std::string::npos);  // the outer run never went on
  }
  EXPECT_TRUE(FileExists("DOOR.SYS"));
  // One close in total: the inner run released the link and the outer one did not do it again.
  EXPECT_EQ(fake.closes, 1);
}

}  // namespace
