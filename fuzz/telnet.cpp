// The telnet decoder over what a caller's client may send: a command or CR pair split
// anywhere between reads decodes as in one piece, and escaped data comes back as sent.
#include <algorithm>
#include <string>

#include "console/telnet.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string DecodeInPieces(std::string_view input, size_t cut, bool byteByByte) {
  TelnetDecoder decoder;
  std::string data;
  if (byteByByte) {
    for (size_t i = 0; i < input.size(); ++i) decoder.Decode(input.substr(i, 1), data);
  } else {
    decoder.Decode(input.substr(0, cut), data);
    decoder.Decode(input.substr(cut), data);
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t cut = CutPoint(data[0], input.size());

  std::string whole = DecodeInPieces(input, input.size(), false);
  FUZZ_CHECK(whole.size() <= input.size(), "more data than bytes received");
  FUZZ_CHECK(DecodeInPieces(input, cut, false) == whole, "split at " + std::to_string(cut));
  FUZZ_CHECK(DecodeInPieces(input, 0, true) == whole, "fed byte by byte");

  // Data without CR (whose NUL/LF partner is the client's Return) survives the wire.
  std::string plain(input);
  plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
  FUZZ_CHECK(DecodeInPieces(TelnetEncode(plain), 0, false) == plain, "encode then decode");
  return 0;
}
