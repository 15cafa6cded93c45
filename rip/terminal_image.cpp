// The frame for a terminal: sixel through libsixel (loaded at the first sixel image), and
// the half-block form by hand.
#include <sixel/sixel.h>

#include <algorithm>
#include <array>

#include "rip/image.h"
#include "rip/shared_library.h"

namespace rip {

namespace {

// The libsixel calls made here, found in the library when first needed.
struct Sixel {
  decltype(&sixel_output_new) outputNew;
  decltype(&sixel_output_unref) outputUnref;
  decltype(&sixel_dither_new) ditherNew;
  decltype(&sixel_dither_unref) ditherUnref;
  decltype(&sixel_dither_set_palette) ditherSetPalette;
  decltype(&sixel_dither_set_pixelformat) ditherSetPixelformat;
  decltype(&sixel_encode) encode;
};

// Stops at the first missing symbol, so the table may be used only when this returns true.
bool Load(Sixel& sixel) {
  SharedLibrary& library = SixelLibrary();
  return Bind(library, "sixel_output_new", sixel.outputNew) &&
         Bind(library, "sixel_output_unref", sixel.outputUnref) &&
         Bind(library, "sixel_dither_new", sixel.ditherNew) &&
         Bind(library, "sixel_dither_unref", sixel.ditherUnref) &&
         Bind(library, "sixel_dither_set_palette", sixel.ditherSetPalette) &&
         Bind(library, "sixel_dither_set_pixelformat", sixel.ditherSetPixelformat) &&
         Bind(library, "sixel_encode", sixel.encode);
}

const Sixel* Calls() {
  return BoundOnce(Load);
}

// The write callback libsixel calls with each piece of output; `out` is the string handed to
// outputNew.
int AppendSixel(char* data, int size, void* out) {
  static_cast<std::string*>(out)->append(data, size_t(size));
  return 0;
}

std::array<int, 3> Channels(uint32_t rgb) {
  return {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)};
}

// The mean colour of a block of frame pixels.
uint32_t BlockColour(const Frame& frame, int x0, int x1, int y0, int y1) {
  std::array<long, 3> sum{};
  long count = 0;
  // An empty range still reads one pixel, so count is never zero below: y0 = y1 = 7 reads row 7.
  for (int y = y0; y < std::max(y1, y0 + 1); y++) {
    for (int x = x0; x < std::max(x1, x0 + 1); x++) {
      auto c = Channels(frame.Rgb(x, y));
      for (int i = 0; i < 3; i++) sum[i] += c[i];
      count++;
    }
  }
  // Each channel's mean is rounded down: 255 and 0 over two pixels give 127.
  return uint32_t(sum[0] / count) << 16 | uint32_t(sum[1] / count) << 8 | uint32_t(sum[2] / count);
}

// Layer 38 sets the foreground and 48 the background: 38 with 0xFF8000 gives ESC[38;2;255;128;0m.
std::string Sgr(int layer, uint32_t rgb) {
  auto c = Channels(rgb);
  return "\x1b[" + std::to_string(layer) + ";2;" + std::to_string(c[0]) + ";" +
         std::to_string(c[1]) + ";" + std::to_string(c[2]) + "m";
}

}  // namespace

std::string EncodeSixel(const Frame& frame) {
  return EncodeSixel(frame, kWidth, kHeight);
}

std::string EncodeSixel(const Frame& frame, int width, int height) {
  // The size is held to the frame's own, so the picture is shrunk or kept, never enlarged.
  width = std::clamp(width, 1, kWidth);
  height = std::clamp(height, 1, kHeight);
  std::string out;
  const Sixel* lib = Calls();
  if (!lib) return out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(lib->outputNew(&output, AppendSixel, &out, nullptr))) return "";
  if (SIXEL_FAILED(lib->ditherNew(&dither, kSlots, nullptr))) {
    // The output object already exists here and has to be released on this path too.
    lib->outputUnref(output);
    return "";
  }
  std::array<unsigned char, kSlots * 3> palette{};
  for (int i = 0; i < kSlots; i++) {
    auto c = Channels(MasterRgb(frame.palette[i]));
    // Three bytes a slot, red first: slot 2 fills bytes 6 to 8.
    for (int j = 0; j < 3; j++) palette[size_t(i) * 3 + j] = static_cast<unsigned char>(c[j]);
  }
  lib->ditherSetPalette(dither, palette.data());
  lib->ditherSetPixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  std::vector<unsigned char> pixels(size_t(width) * size_t(height));
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // Takes the nearest pixel up and left without blending, since slot numbers cannot be
      // averaged. At half the frame's width, x = 3 reads column 6.
      pixels[size_t(y) * size_t(width) + size_t(x)] =
          frame.At(x * kWidth / width, y * kHeight / height);
    }
  }
  // The callback may have appended part of a picture before the failure, so that part is dropped.
  if (SIXEL_FAILED(lib->encode(pixels.data(), width, height, 8, dither, output))) out.clear();
  lib->ditherUnref(dither);
  lib->outputUnref(output);
  return out;
}

std::string EncodeHalfBlocks(const Frame& frame, int columns) {
  columns = std::clamp(columns, 1, kWidth);
  // 80 columns give 30 rows; one or two columns would give none, hence the minimum of 1.
  int rows = std::max(1, columns * 3 / 8);  // two pixel rows a character, 4:3 overall
  std::string out;
  for (int row = 0; row < rows; row++) {
    // No 24-bit colour equals ~0u, so the first cell of each row sends both colours, as it must
    // after the reset that ended the row before.
    uint32_t lastTop = ~0u, lastBottom = ~0u;
    for (int col = 0; col < columns; col++) {
      int x0 = col * kWidth / columns, x1 = (col + 1) * kWidth / columns;
      // The top, middle and bottom edges of this character row; yc equals the next row's ya, so
      // rows neither overlap nor leave gaps.
      int ya = row * 2 * kHeight / (rows * 2), yb = (row * 2 + 1) * kHeight / (rows * 2),
          yc = (row * 2 + 2) * kHeight / (rows * 2);
      uint32_t top = BlockColour(frame, x0, x1, ya, yb),
               bottom = BlockColour(frame, x0, x1, yb, yc);
      if (top != lastTop) out += Sgr(38, top);
      if (bottom != lastBottom) out += Sgr(48, bottom);
      lastTop = top, lastBottom = bottom;
      // UTF-8 for the upper half block: the foreground paints the top half and the background
      // shows as the bottom.
      out += "\xE2\x96\x80";
    }
    // Colours are reset before the line end so the background does not run on past the picture.
    out += "\x1b[0m\r\n";
  }
  return out;
}

uint8_t NearestDefaultSlot(uint32_t rgb) {
  Palette palette = DefaultPalette();
  auto want = Channels(rgb);
  uint8_t best = 0;
  long bestDistance = -1;
  for (int i = 0; i < kSlots; i++) {
    auto c = Channels(MasterRgb(palette[i]));
    long d = 0;
    for (int j = 0; j < 3; j++) d += long(c[j] - want[j]) * (c[j] - want[j]);
    // A negative distance means no slot is measured yet; the strict comparison gives a tie to the
    // lower slot.
    if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = uint8_t(i);
  }
  return best;
}

}  // namespace rip
