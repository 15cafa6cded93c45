#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "console/console_screen.h"

namespace {

constexpr char kEsc = 27;
// Parameters longer than this are not a key; the sequence is dropped through its final
// byte. An unfinished one is never held longer: once past the bound its bytes are dropped
// as they come, so the answer is the same however the sequence is split.
constexpr std::size_t kMaxCsi = 16;

// PC scan codes of the extended keys.
enum Scan : unsigned char {
  kF1 = 0x3B,
  kHome = 0x47,
  kUp = 0x48,
  kPageUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPageDown = 0x51,
  kInsert = 0x52,
  kDelete = 0x53,
  kShiftTab = 0x0F,
};

std::string Extended(unsigned char scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

// The PC keyboard's scan codes of the letters A..Z, for Alt-letters.
constexpr unsigned char kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string AltLetter(char c) {
  int index = (c >= 'a' ? c - 'a' : c - 'A');
  return Extended(kLetterScan[index]);
}

// Final letters shared by CSI and SS3 forms: arrows (upper case plain or with modifiers,
// lower case rxvt's shifted ones), Home, End, and F1-F4 (SS3, or CSI with modifiers).
std::string LetterKey(char final) {
  switch (final) {
    case 'A':
    case 'a':
      return Extended(kUp);
    case 'B':
    case 'b':
      return Extended(kDown);
    case 'C':
    case 'c':
      return Extended(kRight);
    case 'D':
    case 'd':
      return Extended(kLeft);
    case 'H':
      return Extended(kHome);
    case 'F':
      return Extended(kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Extended(static_cast<unsigned char>(kF1 + final - 'P'));
    default:
      return "";
  }
}

// ESC [ n ~ (rxvt also ends the same numbers with ^ $ @ for modified keys).
std::string NumberKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Extended(kHome);
    case 2:
      return Extended(kInsert);
    case 3:
      return Extended(kDelete);
    case 4:
    case 8:
      return Extended(kEnd);
    case 5:
      return Extended(kPageUp);
    case 6:
      return Extended(kPageDown);
    default:
      break;
  }
  if (number >= 11 && number <= 15) return Extended(static_cast<unsigned char>(kF1 + number - 11));
  if (number >= 17 && number <= 21) return Extended(static_cast<unsigned char>(kF1 + number - 12));
  return "";
}

int LeadingNumber(std::string_view params) {
  int number = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    number = std::min(number * 10 + (c - '0'), 9999);
  }
  return number;
}

std::string CsiKey(std::string_view params, char final) {
  // Private forms (ESC [ ? ... , ESC [ > ...) are terminal reports, never keys.
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) return "";
  // rxvt's shifted arrows carry no parameters; with them the same letters mean reports.
  if (final >= 'a' && final <= 'd' && !params.empty()) return "";
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    return NumberKey(LeadingNumber(params));
  }
  if (final == 'Z') return Extended(kShiftTab);
  return LetterKey(final);
}

// One decoding step: how many bytes at the front of `bytes` make one key (put in `key`;
// empty when those bytes are dropped), or 0 when they may still grow into a sequence.
using Step = std::size_t;

bool IsCsiParameter(char c) {
  return c >= 0x20 && c <= 0x3F;
}

bool IsCsiFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// `overlong` is set when an unfinished sequence passed the bound and was dropped: the
// rest of it, still to come, is dropped too.
Step DecodeCsi(std::string_view bytes, bool flush, std::string& key, bool& overlong) {
  if (bytes.size() >= 3 && bytes[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (bytes.size() == 3) {
      if (!flush) return 0;
      key.assign(1, kEsc);
      return 1;
    }
    char final = bytes[3];
    if (final >= 'A' && final <= 'E') key = Extended(static_cast<unsigned char>(kF1 + final - 'A'));
    return final >= 0x20 ? 4 : 3;
  }
  std::size_t i = 2;
  while (i < bytes.size() && IsCsiParameter(bytes[i])) ++i;
  if (i == bytes.size()) {
    if (i - 2 > kMaxCsi) {
      overlong = true;  // nothing a keyboard sends: let it go
      return i;
    }
    if (!flush) return 0;
    key.assign(1, kEsc);  // cut short: the keys as typed
    return 1;
  }
  unsigned char final = static_cast<unsigned char>(bytes[i]);
  if (final < 0x20 || final >= 0x7F) return i;  // broken off; the byte is decoded anew
  if (i - 2 > kMaxCsi) return i + 1;
  key = CsiKey(bytes.substr(2, i - 2), static_cast<char>(final));
  return i + 1;
}

Step DecodeSs3(std::string_view bytes, bool flush, std::string& key) {
  if (bytes.size() == 2) {
    if (!flush) return 0;
    key = AltLetter('O');  // ESC O with nothing after it is Alt-O
    return 2;
  }
  char final = bytes[2];
  if (final < 0x20 || final == kEsc) {
    key = AltLetter('O');
    return 2;
  }
  key = LetterKey(final);
  return 3;
}

Step DecodeEscape(std::string_view bytes, bool flush, std::string& key, bool& overlong) {
  if (bytes.size() == 1) {
    if (!flush) return 0;
    key.assign(1, kEsc);
    return 1;
  }
  char next = bytes[1];
  if (next == '[') return DecodeCsi(bytes, flush, key, overlong);
  if (next == 'O') return DecodeSs3(bytes, flush, key);
  if (next == kEsc) {
    key.assign(1, kEsc);  // Esc pressed twice: the second may begin a sequence
    return 1;
  }
  if (IsLetter(next)) key = AltLetter(next);
  return 2;
}

// The PC characters typed as UTF-8 on the terminal. Only the upper half is looked up:
// the glyphs of the control codes would otherwise arrive as Enter, Esc or Backspace.
const std::map<std::string, char, std::less<>>& UpperHalf() {
  static const std::map<std::string, char, std::less<>> table = [] {
    std::map<std::string, char, std::less<>> t;
    for (int c = 128; c < 256; ++c) {
      t.emplace(std::string(PcCharacterUtf8(static_cast<unsigned char>(c))), static_cast<char>(c));
    }
    return t;
  }();
  return table;
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Step DecodeUtf8(std::string_view bytes, bool flush, std::string& key) {
  std::size_t length = Utf8Length(static_cast<unsigned char>(bytes[0]));
  if (length == 0) return 1;  // not a character: dropped
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return flush ? i : 0;
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return i;  // malformed
  }
  auto it = UpperHalf().find(bytes.substr(0, length));
  if (it != UpperHalf().end()) key.assign(1, it->second);
  return length;
}

Step DecodeKey(std::string_view bytes, bool flush, std::string& key, bool& overlong) {
  unsigned char c = static_cast<unsigned char>(bytes[0]);
  if (c == kEsc) return DecodeEscape(bytes, flush, key, overlong);
  if (c >= 0x80) return DecodeUtf8(bytes, flush, key);
  if (c == 0x7F || c == '\b') {
    key = "\b";
  } else if (c == '\n') {
    key = "\r";
  } else if (c != 0) {
    key.assign(1, static_cast<char>(c));  // NUL alone would read as an extended-key prefix
  }
  return 1;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Decode(false);
}

bool KeyDecoder::HasKey() const {
  return !keys_.empty();
}

std::string KeyDecoder::NextKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::Flush() {
  Decode(true);
  skippingCsi_ = false;  // the quiet gap ends whatever was cut off
}

// The rest of an overlong sequence: parameters and its final byte are dropped; any other
// byte breaks it off and is decoded as itself.
std::size_t KeyDecoder::SkipOverlong(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && IsCsiParameter(bytes[i])) ++i;
  if (i == bytes.size()) return i;
  skippingCsi_ = false;
  return IsCsiFinal(bytes[i]) ? i + 1 : i;
}

void KeyDecoder::Decode(bool flush) {
  std::size_t offset = 0;
  while (offset < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(offset);
    if (skippingCsi_) {
      offset += SkipOverlong(rest);
      continue;
    }
    std::string key;
    Step used = DecodeKey(rest, flush, key, skippingCsi_);
    if (used == 0) break;
    if (!key.empty()) keys_.push_back(std::move(key));
    offset += used;
  }
  pending_.erase(0, offset);
}
