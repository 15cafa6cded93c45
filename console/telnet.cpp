/*
 * Strips telnet commands from received bytes and escapes outgoing ones. Decode walks a state
 * machine byte by byte; plain bytes and unescaped 0xFF go to DataByte, which reduces the client's
 * Return to a lone CR. One decoder must serve one stream, fed in order.
 */
#include "console/telnet.h"

namespace {
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
}  // namespace

void TelnetDecoder::DataByte(unsigned char c, std::string& data) {
  if (afterCr_) {
    // Cleared before the test, so at most one byte is dropped: CR LF LF becomes CR LF.
    afterCr_ = false;
    if (c == '\0' || c == '\n') return;  // CR NUL and CR LF are the client's Return
  }
  data.push_back(static_cast<char>(c));
  afterCr_ = c == '\r';
}

void TelnetDecoder::Decode(std::string_view input, std::string& data) {
  for (char ch : input) {
    auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kData:
        if (c == kIac) {
          state_ = State::kCommand;
        } else {
          DataByte(c, data);
        }
        break;
      case State::kCommand:
        if (c == kIac) {
          state_ = State::kData;
          DataByte(c, data);
        } else if (c >= kWill && c <= kDont) {
          // Codes 251 to 254 carry one option byte, which kOption swallows.
          state_ = State::kOption;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, GA, AYT, a stray SE...: nothing for the door
        }
        break;
      case State::kOption:
        state_ = State::kData;
        break;
      case State::kSub:
        if (c == kIac) state_ = State::kSubCommand;
        break;
      case State::kSubCommand:
        // Only IAC SE ends a subnegotiation; a doubled 0xFF inside it returns to kSub.
        state_ = c == kSe ? State::kData : State::kSub;
        break;
    }
  }
}

std::string TelnetEncode(std::string_view data) {
  std::string wire;
  wire.reserve(data.size());
  for (char ch : data) {
    wire.push_back(ch);
    if (static_cast<unsigned char>(ch) == kIac) wire.push_back(ch);
  }
  return wire;
}
