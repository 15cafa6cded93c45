// PNG through libpng: written to memory by a write callback, read by the simplified API.
#include <png.h>

#include <csetjmp>

#include "rip/image.h"

namespace rip {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void NoFlush(png_structp) {}

// Everything libpng may jump out of lives here; the caller owns the structures and the
// output, so a failed encode leaks nothing.
bool WritePng(png_structp png, png_infop info, const Frame& frame, std::string& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[kSlots];
  for (int i = 0; i < kSlots; i++) {
    uint32_t rgb = MasterRgb(frame.palette[i]);
    colours[i] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
  }
  png_set_PLTE(png, info, colours, kSlots);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; y++) png_write_row(png, &frame.pixels[size_t(y) * kWidth]);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string EncodePng(const Frame& frame) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  bool ok = info && WritePng(png, info, frame, out);
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

std::optional<RgbImage> DecodePng(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  RgbImage out{int(image.width), int(image.height), {}};
  out.pixels.resize(size_t(out.width) * out.height);
  for (size_t i = 0; i < out.pixels.size(); i++) {
    out.pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  }
  return out;
}

}  // namespace rip
