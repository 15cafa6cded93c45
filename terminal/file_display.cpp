// Screen files shown line by line with paging, picture files passed through in blocks.
#include "terminal/file_display.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

constexpr int kPageLines = 21;
constexpr size_t kBlockSize = 256;
const std::string kNul(1, '\0');

// The trimmed name's path, or "" after the missing-file reply.
std::string FindFile(const std::string& fileName) {
  std::string name = Trim(fileName);
  std::string path = name.empty() ? "" : PlainFilePath(name);
  if (!path.empty()) return path;
  terminalHooks.sysopDiagnostic("screen file " + (name.empty() ? std::string("(no name)") : name) +
                                ": not found");
  NewLines(1);
  PrintAt("File not found!",
          {.foreground = Colour::kLightRed, .bell = true, .newline = true, .centre = true});
  terminalHooks.pauseSeconds(2);
  return "";
}

// Files that move the cursor themselves must arrive whole: a line break or a page
// prompt inside them would throw the drawing off.
// (ESC [ then A, B, C, D or S in either case: the line is looked through without a copy.)
bool IsCursorAnimated(const std::vector<std::string>& lines) {
  constexpr std::string_view kMoveLetters = "ABCDSabcds";
  for (const std::string& line : lines) {
    for (size_t at = line.find("\x1b["); at != std::string::npos; at = line.find("\x1b[", at + 1)) {
      if (at + 2 < line.size() && kMoveLetters.find(line[at + 2]) != std::string_view::npos) {
        return true;
      }
    }
  }
  return false;
}

void SendWhole(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  Emit({.local = text + "\r\n", .remote = text + kNul});
  terminal.cursorRow = static_cast<int16_t>(lines.size());
}

// The sysop's screen takes a page line by line, each line starting in white on black;
// the caller's side of the page is the same bytes gathered, and goes as one piece.
void SendPaged(const std::vector<std::string>& lines) {
  int page = 1;
  std::string local;   // kept from line to line, so a line allocates nothing
  std::string remote;  // the page so far
  for (const std::string& line : lines) {
    if (LocalDisplayOn()) Os().Screen().SetColour(15, 0);
    local.assign(line).append("\r\n");
    Emit({.local = local, .remote = {}});
    remote.append(line).append(kNul).append("\r\n");
    ++terminal.cursorRow;
    terminal.cursorColumn = 1;
    if (++page <= kPageLines) continue;
    Emit({.local = {}, .remote = remote});
    remote.clear();
    terminalHooks.pressEnterOrExit();
    if (UpperCase(terminalHooks.inputResult()) == "E") return;
    page = 1;
    ClearScreen(0);
  }
  Emit({.local = {}, .remote = remote});
}

}  // namespace

void DisplayTextFile(const std::string& fileName) {
  OutputScope scope;
  // The name is read at once; only a file that does not read is looked for, to tell a
  // missing one (its reply) from one found but unreadable (an error). A screen drawn
  // again and again is read again only when it changed.
  KeptLines lines = ReadKeptTextLines(Trim(fileName));
  if (lines || !FindFile(fileName).empty()) {
    PrintAt("", {.foreground = Colour::kWhite, .row = 1, .column = 1});
    if (!lines) throw Fault{kPathFileAccessError};
    if (IsCursorAnimated(*lines)) {
      SendWhole(*lines);
    } else {
      SendPaged(*lines);
    }
  }
  scope.Done();
}

void SendRawFile(const std::string& fileName) {
  OutputScope scope;
  FileReader file(Trim(fileName));  // a picture of any size is passed on a block at a time
  if (file.IsOpen() || !FindFile(fileName).empty()) {
    if (!file.IsOpen()) throw Fault{kPathFileAccessError};
    ConsoleScreen& screen = Os().Screen();
    screen.SetWindow(1, 25);
    for (std::string block = file.Read(kBlockSize); !block.empty(); block = file.Read(kBlockSize)) {
      Os().ReadLocalKey();  // the sysop's keys are not taken during a transfer
      Emit(block);
      // A caller who is gone gets nothing more: the rest of a large file is not read.
      if (RemoteCall() && Os().SerialCarrierLost()) break;
    }
    if (file.Failed()) throw Fault{kPathFileAccessError};
    screen.SetWindow(1, 23);
  }
  scope.Done();
}
