// The RIP renderer over any bytes a caller's terminal might get, fed in two pieces cut
// anywhere: it never fails, every pixel stays a palette slot and the mouse fields stay
// within what a terminal keeps.
#include <string>

#include "fuzz/fuzz_support.h"
#include "rip/renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t cut = size ? CutPoint(data[0], size) : 0;
  rip::Renderer renderer;
  renderer.Feed(std::string_view(bytes).substr(0, cut));
  renderer.Feed(std::string_view(bytes).substr(cut));
  renderer.Finish();
  for (uint8_t pixel : renderer.GetFrame().pixels)
    FUZZ_CHECK(pixel < rip::kSlots, "pixel outside the palette");
  for (uint8_t master : renderer.GetFrame().palette)
    FUZZ_CHECK(master < 64, "palette entry past the masters");
  FUZZ_CHECK(renderer.MouseFields().size() <= 128, "more mouse fields than a terminal keeps");
  return 0;
}
