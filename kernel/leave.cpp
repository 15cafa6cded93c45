// LeaveDoor: the one way out of the door. Optional farewell, the drop file written back
// in the format it was read from, the caller link released without hanging up (the BBS
// keeps the caller), then the program ends.
//
// The carrier trap stays armed on purpose: a carrier loss during the farewell runs
// CarrierLost, whose own LeaveDoor writes the drop file and ends the program.
#include "kernel/leave.h"

#include <algorithm>
#include <string>

#include "base/text.h"
#include "dropfile/dropfile.h"
#include "kernel/error_trap.h"
#include "kernel/kernel_state.h"
#include "kernel/watch.h"
#include "platform/platform.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

// (80 - length) / 2 of the visible line cut to 78 characters, halves to the even
// neighbour: 39 visible characters are 20.5 and give 20, 41 give 19.5 and also 20.
std::string Indent(const std::string& visible) {
  int length = static_cast<int>(std::min<size_t>(visible.size(), 78));
  int twice = 80 - length;  // twice the indent
  int indent = twice / 2;
  if (twice % 2 != 0 && indent % 2 != 0) ++indent;
  return std::string(static_cast<size_t>(indent), ' ');
}

void SayGoodbye() {
  bool centred = session.graphicsTerminal;
  NewLines(1);
  std::string title = "Thank you for using ^" + session.doorTitle + "^";
  std::string titleIndent = centred ? "" : Indent("Thank you for using " + session.doorTitle);
  PrintAt(titleIndent + title,
          {.foreground = Colour::kYellow, .newline = true, .centre = centred, .markup = true});
  NewLines(1);
  std::string bbs = Trim(session.configBbsName);
  std::string reload = "Please wait while |" + bbs + "| reloads.";
  std::string reloadIndent = centred ? "" : Indent("Please wait while " + bbs + " RELOADS.");
  PrintAt(reloadIndent + reload,
          {.foreground = Colour::kLightCyan, .centre = centred, .markup = true});
  PrintAt(" ", {.foreground = Colour::kWhite, .newline = true});
}

// The last RIP screen's buttons would still send V, H or Q to the BBS after the door
// has gone, and its graphics would scroll up under the farewell: a caller still on the
// line gets the RIP line that removes every mouse field, then the one that resets the
// screen to its full-screen text window.
void ClearRipFields() {
  if (!kernel.ripFieldsLive || session.localMode || !kernel.serialOpened) return;
  kernel.ripFieldsLive = false;
  if (!Os().SerialCarrierLost()) Os().SerialSend("\r\n!|1K\r\n!|*\r\n");
}

bool KnownDropFileType() {
  return ActiveDropFileFormat() != nullptr;
}

void NoDropFileScreen() {
  ShowErrorBanner();
  Os().Screen().Write("Error writing System File!!");
  PauseSeconds(4);
}

}  // namespace

void LeaveDoor(const std::string& mode) {
  if (kernel.localCommand) {
    // The local test session read no drop file and writes none.
    Os().Screen().Write("\r\nReturning you to DOS\r\n");
  } else {
    ClearRipFields();
    if (UpperCase(mode) == "Y") SayGoodbye();
    if (KnownDropFileType()) {
      WriteDropFile();
    } else {
      NoDropFileScreen();
    }
  }
  if (!session.localMode && kernel.serialOpened) {
    Os().SerialClose();
    kernel.serialOpened = false;
  }
  throw DoorExit{};
}
