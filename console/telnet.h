// The telnet layer of a socket link, as pure code: what the caller's client sends is
// turned into data bytes, and data bytes are escaped for sending. The BBS has done the
// option negotiation before the door starts, so the door only strips commands.
#pragma once

#include <string>
#include <string_view>

// Decodes a telnet byte stream into data bytes. State is kept between calls, so a
// command or a CR pair split over two reads is decoded as if it came in one piece.
class TelnetDecoder {
 public:
  // Appends the data bytes found in `input` to `data`.
  void Decode(std::string_view input, std::string& data);

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubCommand };
  State state_ = State::kData;
  bool afterCr_ = false;  // the last data byte was CR: a following NUL or LF is dropped

  void DataByte(unsigned char c, std::string& data);
};

// The data bytes as they go on the wire: every 0xFF doubled.
std::string TelnetEncode(std::string_view data);
