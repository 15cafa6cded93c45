// The door's main flow: start-up, the RIP question, the title screen and the picture menu.
#include <string>
#include <string_view>

#include "base/text.h"
#include "kernel/kernel.h"
#include "platform/platform.h"
#include "poll/ballot.h"
#include "poll/local_logon.h"
#include "pollfiles/shown_tallies.h"
#include "session/session.h"
#include "tallymo_version.h"
#include "terminal/file_display.h"
#include "terminal/output.h"

namespace {

// The menu keys for pictures 1 to 10 (H is the help key, so picture 8 is K).
constexpr std::string_view kPictureKeys = "ABCDEFGKIJ";
// A vote holds the poll lock for moments; the menu waits no longer than this for it.
constexpr double kMenuLockPatienceSeconds = 1;

void Print(const std::string& text, Colour colour, int16_t row, int16_t column) {
  PrintAt(text, {.foreground = colour, .row = row, .column = column});
}

// The sysop's local test: LOCAL as a whole word, the same rule the start-up and the exit
// use, so a path that merely contains the letters never turns a caller's run local.
bool LocalCommand() {
  return kernel.localCommand;
}

// With the local display off the sysop sees only who is in the door and since when.
void ShowLocalDisplayOffNotice() {
  ClearScreen(0);
  ConsoleScreen& screen = Os().Screen();
  screen.ClearAll();
  LocalTime now = Os().Now();
  screen.Write("\r\nLocal Display Toggled Off.\r\n");
  screen.Write(session.userName + " is currently in the door at " + DateText(now) + " and " +
               ClockText(now) + "\r\n");
}

void AskRipQuestion() {
  kernel.doorPlace = "RIP question";
  Print("Loading.....", Colour::kLightGreen, 1, 1);
  Print("The Tallymo requires a RIP capable communications", Colour::kLightGrey, 3, 1);
  Print("package!! Do you wish to continue? C=CONTINUE Q=QUIT", Colour::kLightGrey, 4, 1);
  for (;;) {
    std::string key = WaitForPollKey();
    if (key == "Q") LeaveDoor("N");
    if (key == "C") {
      kernel.ripFieldsLive = true;
      return;
    }
    // The time-out result asks again; an idle caller is still ended by the kernel.
  }
}

void StartPoll() {
  session.doorTitle = "Tallymo!";
  session.doorVersion = std::string(" v") + kTallymoShortVersion;
  session.keyboardTimeout = 240;
  StartDoor();
  // The start-up read the configuration file whole; there is nothing left open to close.
  ReadLocalDisplaySetting();
  bool local = LocalCommand();
  if (local) session.localDisplay = true;
  if (!session.localDisplay) ShowLocalDisplayOffNotice();
  ClearScreen(0);
  if (local) session.userName = ReadLocalLogonName();
  session.userName = PollUserName(session.userName);
  session.graphicsTerminal = true;
  session.ansiEnabled = true;
  // Twice, one call each: every clear of the start-up is bytes the caller receives, and
  // his terminal gets them as it always has.
  ClearScreen(0);
  ClearScreen(0);
  AskRipQuestion();
  AppendLogonRecord();
  LoadBallot();
  ClearScreen(0);
  kernel.doorPlace = "title screen";
  DisplayTextFile("vote1.rip");
  if (WaitForPollKey() == "-1") LeaveDoor("N");
}

void DrawMenu() {
  kernel.doorPlace = "picture menu";
  // Every node's votes so far, not only those counted when this caller came in.
  ReadShownTallies(kMenuLockPatienceSeconds, PauseForPollLock);
  ClearScreen(0);
  DisplayTextFile("vote2.rip");
  Print("Picture Description", Colour::kWhite, 3, 5);
  Print("Votes", Colour::kLightCyan, 3, 53);
  int shown = ShownPictures();
  for (int n = 1; n <= shown; ++n) {
    // Picture 10 starts a column further left so that every ".]" lines up.
    Print(std::to_string(n) + ".] " + Trim(ballot.descriptions[n]), Colour::kWhite, n + 4,
          n == 10 ? 1 : 2);
  }
  for (int n = 1; n <= shown; ++n)
    Print(std::to_string(ballot.tallies[n]), Colour::kLightCyan, n + 4, 55);
}

void ShowPicture(int picture) {
  if (picture > ballot.pictureCount) return;
  kernel.doorPlace = "viewing picture " + std::to_string(picture);
  SendRawFile(Trim(ballot.fileNames[picture]));
  DisplayTextFile("vote4.rip");
  WaitForPollKey();
}

// Acts on one menu key; true when the menu is to be drawn again.
bool HandleMenuKey(const std::string& key) {
  if (key == "-1") LeaveDoor("N");
  if (key == "Q") LeaveDoor("Y");
  if (key == "R") return true;
  if (key == "V") {
    kernel.doorPlace = "voting";
    CastVote();
    return true;
  }
  if (key == "H") {
    kernel.doorPlace = "help screen";
    DisplayTextFile("vote9.rip");
    WaitForPollKey();
    return true;
  }
  size_t index = key.size() == 1 ? kPictureKeys.find(key[0]) : std::string_view::npos;
  if (index == std::string_view::npos) return false;
  ShowPicture(static_cast<int>(index) + 1);
  return true;
}

}  // namespace

void RunPoll() {
  StartPoll();
  for (;;) {
    DrawMenu();
    while (!HandleMenuKey(WaitForPollKey())) {
    }
  }
}
