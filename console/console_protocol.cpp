/*
 * Turns console messages into bytes and back for both ends of a console connection. Outgoing
 * payloads, such as the cell runs or the status text, are built first and then wrapped with a type
 * and length; incoming bytes gather in a FrameReader until a whole frame can be taken out, and the
 * payload then goes to the decoder for its type. Cell updates are differences, so the receiver
 * must apply them in order to a grid that matches the one the sender compared against. Decoders
 * check lengths and ranges and report failure by returning false, though their output may already
 * be partly filled.
 */
#include "console/console_protocol.h"

#include <vector>

namespace {

// 80x25 gives 2000 cells, so any cell index or run length fits the two-byte numbers used below.
constexpr size_t kCellCount = kScreenRows * kScreenColumns;
constexpr size_t kCursorBytes = 3;
// Two bytes for the first cell and two for the count.
constexpr size_t kRunHeader = 4;
// Unchanged cells shorter than a run header are sent inside the run instead.
constexpr size_t kJoinGap = 2;
constexpr char kFieldEnd = '\n';

// High byte first: 2000 (0x07D0) goes out as 07 D0. Bits above the low sixteen are dropped, so
// callers keep values within 0xFFFF.
void PutShort(std::string& out, size_t value) {
  out += static_cast<char>(value >> 8 & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// Going through unsigned char keeps a byte such as 0xD0 from being sign-extended where char is
// signed. The caller must have checked that two bytes exist at this position.
size_t GetShort(std::string_view bytes, size_t at) {
  return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) << 8 |
         static_cast<unsigned char>(bytes[at + 1]);
}

struct Run {
  size_t start, end;  // cells [start, end)
};

std::vector<Run> ChangedRuns(const ScreenGrid* old, const ScreenGrid& now) {
  std::vector<Run> runs;
  if (!old) return {{0, kCellCount}};
  for (size_t i = 0; i < kCellCount; ++i) {
    if (old->cells[i] == now.cells[i]) continue;
    // With changes at cells 5 and 8 the first run ends at 6, the gap is 2, and one run [5,9)
    // results. A change at 9 instead leaves a gap of 3, six bytes of cells against a four-byte
    // header, so a new run starts. Indexes are flat, so a run may cross a row end.
    if (!runs.empty() && i - runs.back().end <= kJoinGap) {
      runs.back().end = i + 1;
    } else {
      runs.push_back({i, i + 1});
    }
  }
  return runs;
}

}  // namespace

std::string Frame(ConsoleMessage type, std::string_view payload) {
  std::string frame(1, static_cast<char>(type));
  // The announced length and the bytes appended are cut at the same limit, so an oversized payload
  // loses its tail but the next frame still starts where the reader expects it.
  PutShort(frame, payload.size() > 0xFFFF ? 0xFFFF : payload.size());
  frame.append(payload.substr(0, 0xFFFF));
  return frame;
}

FrameReader::Result FrameReader::Next(size_t maxPayload, uint8_t& type, std::string& payload) {
  if (buffer_.size() < kFrameHeader) return Result::kNeedMore;
  size_t length = GetShort(buffer_, 1);
  // Judged from the header alone, before the payload has arrived, so the reader never waits for an
  // oversized frame. Nothing is consumed, and the same call again gives kBad again.
  if (length > maxPayload) return Result::kBad;
  if (buffer_.size() < kFrameHeader + length) return Result::kNeedMore;
  type = static_cast<uint8_t>(buffer_[0]);
  payload = buffer_.substr(kFrameHeader, length);
  // Only this frame is removed. One feed may have brought several, so callers repeat Next until it
  // asks for more.
  buffer_.erase(0, kFrameHeader + length);
  return Result::kFrame;
}

std::string EncodeCells(const ScreenGrid* old, const ScreenGrid& now) {
  std::vector<Run> runs = ChangedRuns(old, now);
  // Without an old grid this is false, so a full picture always carries the cursor: 3 + 4 + 4000 =
  // 4007 bytes, within one frame.
  bool cursorSame = old && old->cursorRow == now.cursorRow &&
                    old->cursorColumn == now.cursorColumn &&
                    old->cursorVisible == now.cursorVisible;
  if (runs.empty() && cursorSame) return "";
  std::string out;
  out += static_cast<char>(now.cursorRow);
  out += static_cast<char>(now.cursorColumn);
  out += static_cast<char>(now.cursorVisible ? 1 : 0);
  for (const Run& run : runs) {
    PutShort(out, run.start);
    PutShort(out, run.end - run.start);
    for (size_t i = run.start; i < run.end; ++i) {
      out += static_cast<char>(now.cells[i].character);
      out += static_cast<char>(now.cells[i].attribute);
    }
  }
  return out;
}

bool ApplyCells(std::string_view payload, ScreenGrid& grid) {
  if (payload.size() < kCursorBytes) return false;
  int row = static_cast<unsigned char>(payload[0]);
  int column = static_cast<unsigned char>(payload[1]);
  int visible = static_cast<unsigned char>(payload[2]);
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns || visible > 1) {
    return false;
  }
  for (size_t at = kCursorBytes; at < payload.size();) {
    if (payload.size() - at < kRunHeader) return false;
    size_t start = GetShort(payload, at), count = GetShort(payload, at + 2);
    at += kRunHeader;
    // The run is checked whole before any of its cells is written, which keeps the loop inside
    // both the grid and the payload. A zero count is refused too.
    if (count == 0 || start + count > kCellCount || payload.size() - at < count * 2) return false;
    for (size_t i = 0; i < count; ++i, at += 2) {
      grid.cells[start + i] = ScreenCell{static_cast<unsigned char>(payload[at]),
                                         static_cast<unsigned char>(payload[at + 1])};
    }
  }
  // The cursor is set last, so a payload refused at a later run leaves it where it was even though
  // earlier runs are already in the grid.
  grid.cursorRow = row;
  grid.cursorColumn = column;
  grid.cursorVisible = visible == 1;
  return true;
}

bool IsPcKey(std::string_view key) {
  // A lone NUL is refused because it is only the first half of a two-byte key.
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0' && key[1] != '\0';
}

std::string EncodeStatus(const NodeStatusText& status) {
  std::string out;
  for (const std::string* field :
       {&status.node, &status.caller, &status.minutesLeft, &status.where}) {
    // A line feed inside a field would shift every field after it, so it is sent as a space.
    for (char c : *field) out += c == kFieldEnd ? ' ' : c;
    out += kFieldEnd;
  }
  return out;
}

bool DecodeStatus(std::string_view payload, NodeStatusText& status) {
  std::string* fields[] = {&status.node, &status.caller, &status.minutesLeft, &status.where};
  for (std::string* field : fields) {
    size_t end = payload.find(kFieldEnd);
    if (end == std::string_view::npos) return false;
    *field = std::string(payload.substr(0, end));
    payload.remove_prefix(end + 1);
  }
  // Bytes left after the fourth terminator make the payload invalid, although all the fields have
  // been filled by then.
  return payload.empty();
}

std::string TerminalSafe(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Line ends and tabs fall in this range too, so the result is always a single line.
    if (byte < 32 || byte == 127) {
      out += '?';
    } else if (byte > 127) {
      out += PcCharacterUtf8(byte);
    } else {
      out += c;
    }
  }
  return out;
}
