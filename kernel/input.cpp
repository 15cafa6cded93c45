// GetInput: the one wait of the door. Reads a line or a hot key from the caller and the
// sysop's keyboard at once, echoes, edits, wraps at word boundaries, and keeps the session
// alive (time, inactivity, carrier, status rows, sysop keys) while it waits.
#include "kernel/input.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/kernel_state.h"
#include "kernel/sysop_keys.h"
#include "kernel/watch.h"
#include "platform/platform.h"
#include "session/session.h"
#include "terminal/output.h"
#include "terminal/status_line.h"

namespace {

constexpr char kBackspace = 8;
constexpr char kReturn = 13;
constexpr int kEscape = 27;
constexpr int16_t kMaxTerminalKeyBytes = 16;

// The local state of one call; nested calls each have their own.
struct InputCall {
  int16_t maxLength = 0;
  int32_t timeLimit = 0;
  Colour echoForeground = Colour::kBlack, echoBackground = Colour::kBlack;
  bool autoReturn = false, echo = false;
  int16_t entryColumn = 1;  // where the first line begins on screen
  int32_t entrySecond = 0;
  // Completed lines, each ending in the blank at which it was wrapped. There is no fixed
  // number of them: a long chat line keeps wrapping and backspace can walk back up.
  std::vector<std::string> wrapLines;
  int32_t wrapTotal = 0;
  bool statusRefreshed = false;
};

// The current line is built in the result itself, as the nested sysop functions expect.
std::string& CurrentLine() {
  return kernel.inputResult;
}

bool IsCharacter(const std::string& key) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) > 31;
}

int16_t ClampColumn(int value) {
  if (value < 1) return 1;
  if (value > 80) return 80;
  return static_cast<int16_t>(value);
}

void RefreshStatusEvery30Seconds(InputCall& call, int32_t now) {
  if (now % 30 != 0) {
    call.statusRefreshed = false;
  } else if (!call.statusRefreshed) {
    call.statusRefreshed = true;
    UpdateStatusLine();
  }
}

// A caller's terminal key (arrow, F1-F4, ...) comes as ESC [ ... or ESC O ... and is no
// text: its bytes are dropped through the final byte (0x40-0x7E), at most 16 bytes from
// the ESC, and for no longer than a full second on the session clock (whole seconds, so
// a difference of 1 may be a moment). ESC itself goes on as before: a remote ESC is no key.
bool InTerminalKey(int byte, int32_t now) {
  using Escape = KernelState::CallerEscape;
  if (byte == kEscape) {
    kernel.callerEscapeState = Escape::kAfterEsc;
    kernel.callerEscapeLength = 1;
    kernel.callerEscapeSecond = now;
    return false;
  }
  Escape state = kernel.callerEscapeState;
  kernel.callerEscapeState = Escape::kNone;
  bool fresh = SecondsBetween(kernel.callerEscapeSecond, now) <= 1 &&
               kernel.callerEscapeLength < kMaxTerminalKeyBytes;
  if (state == Escape::kNone || !fresh) return false;
  if (state == Escape::kAfterEsc && byte != '[' && byte != 'O') return false;
  ++kernel.callerEscapeLength;
  bool final = state == Escape::kInSequence && byte >= 0x40 && byte <= 0x7E;
  if (!final) kernel.callerEscapeState = Escape::kInSequence;
  return true;
}

// The caller's key of this pass ("" for none). `took` tells whether a byte was consumed.
std::string ReadCallerKey(bool& took, int32_t now) {
  if (session.localMode) return "";
  if (Os().SerialCarrierLost()) CarrierLost();
  int byte = kernel.heldCallerByte;
  kernel.heldCallerByte = 0;
  if (byte == 0) byte = Os().SerialReadByte();
  if (byte == 0) return "";
  took = true;
  if (kernel.fossilMode && byte == '*') return "";
  if (InTerminalKey(byte, now)) return "";
  std::string key(1, static_cast<char>(byte));
  return key;
}

std::string ReadSysopKey(bool& took) {
  std::string key = Os().ReadLocalKey();
  if (!key.empty()) took = true;
  if (key == std::string(1, '\0')) key.clear();  // a NUL on its own is no key
  return key;
}

// Moves back over the last character of the current line; an empty line takes up the
// completed line before it again.
void EditBackspace(InputCall& call) {
  std::string& line = CurrentLine();
  ConsoleScreen& screen = Os().Screen();
  if (!line.empty()) {
    if (call.echo) {  // nothing was shown without echo, so nothing is erased
      int16_t row = terminal.cursorRow;
      int16_t column = static_cast<int16_t>(terminal.cursorColumn - 1);
      if (column < 1) {
        column = 80;
        if (row > 1) --row;
      }
      terminal.cursorRow = row;
      terminal.cursorColumn = column;
      // The erase is not mirrored for the caller's picture: it is written at a cursor
      // the mirror never saw moved.
      if (LocalDisplayOn()) {
        screen.MoveCursor(row, column);
        screen.Write(" ");
      }
      if (RemoteCall()) {
        SendToCaller("\b \b");
        ServiceCarrierEvent();
      }
    }
    line.pop_back();
    screen.MoveCursor(terminal.cursorRow, terminal.cursorColumn);
    screen.ShowCursor(true);
  }
  if (!line.empty() || call.wrapLines.empty()) return;
  line = call.wrapLines.back();
  bool firstLine = call.wrapLines.size() == 1;
  call.wrapLines.pop_back();
  call.wrapTotal = 0;
  for (const std::string& completed : call.wrapLines) call.wrapTotal += completed.size();
  int start = firstLine ? call.entryColumn : 1;
  terminal.cursorColumn = ClampColumn(static_cast<int>(line.size()) + start);
  if (terminal.cursorRow > 1) --terminal.cursorRow;
  PrintAt(
      "",
      {.foreground = Colour::kWhite, .row = terminal.cursorRow, .column = terminal.cursorColumn});
}

// At column 80 the last word moves to the next line: it is erased at the end of this one
// and printed again at the start of the next.
void WrapAtLineEnd(InputCall& call) {
  if (!call.echo || terminal.cursorColumn < 80) return;
  std::string& line = CurrentLine();
  size_t blank = line.rfind(' ');
  if (blank == std::string::npos) return;  // one long word runs on at column 80
  size_t headLength = blank + 1;
  std::string tail = line.substr(headLength);
  call.wrapLines.push_back(line.substr(0, headLength));
  call.wrapTotal += static_cast<int32_t>(headLength);
  terminal.cursorColumn = ClampColumn(static_cast<int>(headLength) + terminal.cursorColumn -
                                      static_cast<int>(line.size()));
  PrintAt(std::string(tail.size(), ' '), {.foreground = call.echoForeground,
                                          .background = call.echoBackground,
                                          .row = terminal.cursorRow,
                                          .column = terminal.cursorColumn,
                                          .newline = true});
  PrintAt(tail, {.foreground = call.echoForeground, .background = call.echoBackground});
  line = tail;
}

int32_t TypedLength(const InputCall& call) {
  return call.wrapTotal + static_cast<int32_t>(CurrentLine().size());
}

// Takes one character (the local one when both sides typed). Returns true when the
// field is full and the call returns by itself.
bool AcceptCharacter(InputCall& call, const std::string& remote, const std::string& local,
                     int32_t now) {
  const std::string& key = IsCharacter(local) ? local : remote;
  if (static_cast<unsigned char>(key[0]) > 127) return false;  // ignored silently
  kernel.lastActivitySecond = now;
  if (call.maxLength > 0 && TypedLength(call) >= call.maxLength && !call.autoReturn) {
    // The caller hears that the field is full.
    PrintAt("", {.foreground = Colour::kWhite, .bell = true});
    return false;
  }
  if (call.echo) {
    PrintAt(key, {.foreground = call.echoForeground, .background = call.echoBackground});
  }
  CurrentLine() += key;
  WrapAtLineEnd(call);
  return call.maxLength > 0 && TypedLength(call) >= call.maxLength && call.autoReturn;
}

void Finish(const InputCall& call) {
  if (kernel.suppressInputNewline) {
    kernel.suppressInputNewline = false;
  } else {
    NewLines(1);
  }
  if (call.wrapLines.empty()) return;
  std::string whole;
  for (const std::string& completed : call.wrapLines) whole += completed;
  kernel.inputResult = whole + CurrentLine();
}

enum class PassEnd { kGoOn, kReturn };

// The decisions of a pass are taken at one reading of the clock, handed down, so the
// watchers agree on what second it is. Only a step that waits (a port refresh, a sysop
// key) moves the pass on to a new reading.
PassEnd RunPass(InputCall& call) {
  const int32_t passSecond = SecondsOfDay();
  ServiceStopSignal();
  int32_t now = passSecond;
  if (CheckTime(kernel.lastActivitySecond, now)) now = SecondsOfDay();
  RefreshStatusEvery30Seconds(call, now);
  bool took = false;
  std::string remote = ReadCallerKey(took, now);
  std::string local = ReadSysopKey(took);
  if (!remote.empty() && local.size() == 1) {
    // A local key wins the pass; the caller's byte is kept for the next one, not lost.
    kernel.heldCallerByte = static_cast<unsigned char>(remote[0]);
    remote.clear();
  }
  std::string backspace(1, kBackspace), enter(1, kReturn);
  if (remote == backspace || local == backspace) {
    EditBackspace(call);
  } else if (remote == enter || local == enter) {
    Finish(call);
    return PassEnd::kReturn;
  } else if (IsCharacter(remote) || IsCharacter(local)) {
    if (AcceptCharacter(call, remote, local, now)) {
      Finish(call);
      return PassEnd::kReturn;
    }
  }
  if (!local.empty()) {
    kernel.lastActivitySecond = now;
    if (RunSysopKey(local)) return PassEnd::kReturn;
    now = SecondsOfDay();
  }
  if (call.timeLimit != 0 && SecondsBetween(call.entrySecond, now) > std::labs(call.timeLimit)) {
    kernel.inputResult = "-1";
    return PassEnd::kReturn;
  }
  // Nothing arrived and the clock is still at the pass's second (a pass that crossed into
  // the next one runs again at once, so no second goes unwatched): sleep until something
  // can happen.
  if (!took && SecondsOfDay() == passSecond) Os().WaitForInput();
  return PassEnd::kGoOn;
}

}  // namespace

void GetInput(const InputOptions& options) {
  InputCall call;
  call.maxLength = options.maxLength;
  call.timeLimit = options.timeLimit;
  call.echoForeground = options.echoForeground;
  call.echoBackground = options.echoBackground;
  call.autoReturn = options.autoReturn;
  call.echo = options.echo;
  Os().Screen().ShowCursor(true);
  kernel.inputResult.clear();
  call.entrySecond = kernel.lastActivitySecond = SecondsOfDay();
  PrintAt(options.prompt, {.foreground = options.promptForeground,
                           .background = options.promptBackground,
                           .row = options.promptRow,
                           .column = options.promptColumn,
                           .markup = true});
  call.entryColumn = terminal.cursorColumn;  // typing begins after the prompt
  while (RunPass(call) == PassEnd::kGoOn) {
  }
}
