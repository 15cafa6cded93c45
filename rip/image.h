// The frame as image bytes: a PNG file, sixel graphics and the half-block form for a
// terminal. Pure functions: bytes out, nothing written anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rip/frame.h"

namespace rip {

// An 8-bit indexed PNG of the frame with its 16 colours; empty if the encoder fails.
std::string EncodePng(const Frame& frame);

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
};
// Any PNG as RGB; nullopt when the bytes are not a readable PNG.
std::optional<RgbImage> DecodePng(std::string_view bytes);

// The frame as a DEC sixel image (DCS ... ST) at its own 640x350 pixels, or scaled to
// `width` x `height` pixels (nearest pixel, so the 16 colours stay as they are).
std::string EncodeSixel(const Frame& frame);
std::string EncodeSixel(const Frame& frame, int width, int height);

// The frame in upper-half-block characters (UTF-8) with 24-bit colour: `columns` wide,
// each character two pixel rows, scaled to the 4:3 shape the picture has on a monitor.
std::string EncodeHalfBlocks(const Frame& frame, int columns);

// The index of the EGA default colour nearest to an RGB value.
uint8_t NearestDefaultSlot(uint32_t rgb);

}  // namespace rip
