// The messages between a door's console socket and `tallymo --attach` / `--nodes`. Every
// message is framed: one type byte, a two-byte big-endian payload length, the payload.
// Both ends treat a frame they cannot read as the end of that connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_screen.h"

// Bumped when a message changes meaning; a door refuses a viewer of another version.
constexpr uint8_t kConsoleProtocolVersion = 1;

enum class ConsoleMessage : uint8_t {
  // viewer or lister -> door
  kHello = 1,      // version, purpose (kAttachPurpose or kStatusPurpose), kWantsRip or nothing
  kKey = 2,        // one PC key: a character other than NUL, or NUL + scan code
  kShellDone = 3,  // the viewer's shell has ended
  kBye = 4,        // the viewer detaches
  // door -> viewer or lister
  kWelcome = 16,  // the node's name; the viewer holds the keyboard from now on
  kRefused = 17,  // a one-line reason; the door closes the connection
  kCells = 18,    // cursor and changed runs of cells (see EncodeCells)
  kShell = 19,    // F5 from this viewer: run the shell now, answer kShellDone
  kStatus = 20,   // the node's status (see EncodeStatus)
  kEnded = 21,    // a one-line reason; the door has ended
  kRip = 22,      // bytes the caller was sent, for a viewer whose hello asked for them
};

constexpr uint8_t kAttachPurpose = 'A';
constexpr uint8_t kStatusPurpose = 'S';
// A viewer's hello ends with this when it draws the caller's RIP screen itself: the door
// then sends it the caller's bytes as well as the cells. A viewer without it gets cells only.
constexpr uint8_t kWantsRip = 'R';

// What a client may send in one message: a hello or a key, never more.
constexpr size_t kMaxClientPayload = 16;
constexpr size_t kFrameHeader = 3;

std::string Frame(ConsoleMessage type, std::string_view payload = {});

// Collects bytes off a socket and hands out whole frames.
class FrameReader {
 public:
  enum class Result { kNeedMore, kFrame, kBad };
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next frame; kBad when a frame announces more than `maxPayload` bytes.
  Result Next(size_t maxPayload, uint8_t& type, std::string& payload);
  size_t Buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

// The cells of `now` that differ from `old` (all of them without `old`), as runs, and
// the cursor; "" when nothing differs.
std::string EncodeCells(const ScreenGrid* old, const ScreenGrid& now);
// Applies a kCells payload; false (grid partly changed) when it does not describe cells
// inside the 80x25 screen.
bool ApplyCells(std::string_view payload, ScreenGrid& grid);

// A key as the viewer may send it, checked by the door before it takes it.
bool IsPcKey(std::string_view key);

// What `tallymo --nodes` shows of one node.
struct NodeStatusText {
  std::string node, caller, minutesLeft, where;
};
std::string EncodeStatus(const NodeStatusText& status);
bool DecodeStatus(std::string_view payload, NodeStatusText& status);

// Text from a door made safe for the sysop's terminal: control bytes become '?', PC
// characters above 127 their UTF-8 form, so nothing read as an escape sequence gets out.
std::string TerminalSafe(std::string_view text);
