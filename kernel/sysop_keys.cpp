// The sysop's function keys, taken from the local keyboard while any prompt waits, and the
// F9 switch of the local display.
#include "kernel/sysop_keys.h"

#include <limits>
#include <string>

#include "console/rip_mirror.h"
#include "dropfile/dropfile.h"
#include "kernel/chat.h"
#include "kernel/kernel_state.h"
#include "kernel/leave.h"
#include "platform/platform.h"
#include "session/session.h"
#include "terminal/output.h"
#include "terminal/status_line.h"

namespace {

// PC keys as KeyCode gives them: the scan code in the high byte.
enum SysopKey : int16_t {
  kEsc = 27,
  kAltX = 0x2D00,
  kAltN = 0x3100,
  kF3 = 0x3D00,
  kF4 = 0x3E00,
  kF5 = 0x3F00,
  kF7 = 0x4100,
  kF8 = 0x4200,
  kF9 = 0x4300,
  kF10 = 0x4400,
  kHome = 0x4700,
  kUp = 0x4800,
  kLeft = 0x4B00,
  kRight = 0x4D00,
  kDown = 0x5000,
};

// F3, F4, F7: the help line is shown afresh so the sysop sees the new setting.
void ToggleShownFlag(bool& flag) {
  flag = !flag;
  terminal.helpLineShown = false;
  ToggleHelpLine();
}

// Alt-X and Alt-N mark what the BBS does after the door; only some formats carry it.
void ToggleNextFlag(const std::string& mark) {
  if (DropFileCarriesNextFlag()) {
    session.sysopNextFlag = session.sysopNextFlag == mark ? " " : mark;
  }
  if (session.localDisplay) UpdateStatusLine();
}

void AdjustMinutes(int16_t change) {
  session.sysopAdjustMinutes = static_cast<int16_t>(session.sysopAdjustMinutes + change);
  UpdateStatusLine();
}

// The level never leaves what the drop file's family can write back, so a key press can
// never make the exit's write fail.
void AdjustSecurity(int32_t change) {
  const DropFileFormat* format = ActiveDropFileFormat();
  int32_t lowest = format ? format->lowestSecurityLevel : std::numeric_limits<int32_t>::min();
  int32_t highest = format ? format->highestSecurityLevel : std::numeric_limits<int32_t>::max();
  int32_t level = session.securityLevel;
  if ((change > 0 && level < highest) || (change < 0 && level > lowest)) {
    session.securityLevel = level + change;
  }
  UpdateStatusLine();
}

}  // namespace

int16_t KeyCode(const std::string& key) {
  unsigned first = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  unsigned second = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return static_cast<int16_t>(static_cast<uint16_t>(first + 256 * second));
}

void ToggleLocalDisplay() {
  ConsoleScreen& screen = Os().Screen();
  CallerRipMirror().SetHidden(session.localDisplay);  // the picture goes with the text
  if (!session.localDisplay) {
    session.localDisplay = true;
    screen.SetWindow(1, 25);
    BlankStatusRows();
    screen.ShowCursor(true);
    screen.SetColour(7, 0);
    screen.SetWindow(1, 23);
    screen.MoveCursor(1, 1);
    screen.ShowCursor(true);
    UpdateStatusLine();
    return;
  }
  session.localDisplay = false;
  screen.SetWindow(1, 25);
  screen.SetColour(7, 0);
  screen.MoveCursor(1, 1);
  screen.ShowCursor(false);
  screen.ClearAll();
}

bool RunSysopKey(const std::string& key) {
  switch (KeyCode(key)) {
    case kUp:
      AdjustMinutes(-5);
      break;
    case kDown:
      AdjustMinutes(5);
      break;
    case kRight:
      AdjustSecurity(1);
      break;
    case kLeft:
      AdjustSecurity(-1);
      break;
    case kHome:
      ToggleHelpLine();
      break;
    case kF3:
      ToggleShownFlag(session.printerOn);
      break;
    case kF4:
      ToggleShownFlag(session.pageBellOn);
      break;
    case kF7:
      ToggleShownFlag(session.callerAlarmOn);
      break;
    case kF5:
      SysopShell();
      break;
    case kF8:
      LeaveDoor("Y");  // ends the program; F8 never reaches the F9 case below
      break;
    case kF9:
      ToggleLocalDisplay();
      break;
    case kF10:
      if (!kernel.chatActive) SysopChat();
      break;
    case kEsc:
      if (!kernel.chatActive) break;
      kernel.inputResult = std::string(1, 27);
      return true;
    case kAltX:
      ToggleNextFlag("X");
      break;
    case kAltN:
      ToggleNextFlag("N");
      break;
    default:
      break;
  }
  return false;
}
