// The sysop's key decoder over terminal keyboard bytes: the keys are the same however the
// bytes arrive, and every key is one character or NUL and a scan code.
#include <string>
#include <vector>

#include "console/console_screen.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string> Keys(std::string_view input, size_t cut, bool byteByByte) {
  KeyDecoder decoder;
  if (byteByByte) {
    for (size_t i = 0; i < input.size(); ++i) decoder.Feed(input.substr(i, 1));
  } else {
    decoder.Feed(input.substr(0, cut));
    decoder.Feed(input.substr(cut));
  }
  decoder.Flush();
  std::vector<std::string> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  FUZZ_CHECK(decoder.NextKey().empty(), "a key after HasKey said none");
  decoder.Flush();
  FUZZ_CHECK(!decoder.HasKey(), "a second Flush found more keys");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t cut = CutPoint(data[0], input.size());

  std::vector<std::string> whole = Keys(input, input.size(), false);
  for (const std::string& key : whole) {
    bool character = key.size() == 1 && key[0] != '\0';
    bool extended = key.size() == 2 && key[0] == '\0';
    FUZZ_CHECK(character || extended, "malformed key");
  }
  FUZZ_CHECK(Keys(input, cut, false) == whole, "split at " + std::to_string(cut));
  FUZZ_CHECK(Keys(input, 0, true) == whole, "fed byte by byte");
  return 0;
}
