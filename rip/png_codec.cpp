// PNG through libpng, loaded at the first PNG made or read: written to memory by a write
// callback, read by the simplified API.
#include <png.h>

#include <csetjmp>

#include "rip/image.h"
#include "rip/shared_library.h"

namespace rip {

namespace {

// The libpng calls made here, found in the library when first needed.
struct Png {
  decltype(&png_get_io_ptr) getIoPtr;
  decltype(&png_set_longjmp_fn) setLongjmpFn;
  decltype(&png_set_write_fn) setWriteFn;
  decltype(&png_set_IHDR) setIhdr;
  decltype(&png_set_PLTE) setPlte;
  decltype(&png_write_info) writeInfo;
  decltype(&png_write_row) writeRow;
  decltype(&png_write_end) writeEnd;
  decltype(&png_create_write_struct) createWriteStruct;
  decltype(&png_create_info_struct) createInfoStruct;
  decltype(&png_destroy_write_struct) destroyWriteStruct;
  decltype(&png_image_begin_read_from_memory) imageBeginReadFromMemory;
  decltype(&png_image_finish_read) imageFinishRead;
  decltype(&png_image_free) imageFree;
};

bool Load(Png& png) {
  SharedLibrary& library = PngLibrary();
  // The chain stops at the first function that cannot be bound, so true means that every pointer
  // in the table is set.
  return Bind(library, "png_get_io_ptr", png.getIoPtr) &&
         Bind(library, "png_set_longjmp_fn", png.setLongjmpFn) &&
         Bind(library, "png_set_write_fn", png.setWriteFn) &&
         Bind(library, "png_set_IHDR", png.setIhdr) && Bind(library, "png_set_PLTE", png.setPlte) &&
         Bind(library, "png_write_info", png.writeInfo) &&
         Bind(library, "png_write_row", png.writeRow) &&
         Bind(library, "png_write_end", png.writeEnd) &&
         Bind(library, "png_create_write_struct", png.createWriteStruct) &&
         Bind(library, "png_create_info_struct", png.createInfoStruct) &&
         Bind(library, "png_destroy_write_struct", png.destroyWriteStruct) &&
         Bind(library, "png_image_begin_read_from_memory", png.imageBeginReadFromMemory) &&
         Bind(library, "png_image_finish_read", png.imageFinishRead) &&
         Bind(library, "png_image_free", png.imageFree);
}

const Png* Calls() {
  // EncodePng and DecodePng take null as a sign that PNG is not available and return an empty
  // result.
  return BoundOnce(Load);
}

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  // The pointer handed to setWriteFn comes back here as the output string. Calls() is not null at
  // this point, since libpng runs this only after the table was bound.
  static_cast<std::string*>(Calls()->getIoPtr(png))
      ->append(reinterpret_cast<const char*>(data), size);
}

// Memory needs no flushing, but a null callback would make libpng use its own, which expects a
// FILE.
void NoFlush(png_structp) {}

// Everything libpng may jump out of lives here; the caller owns the structures and the
// output, so a failed encode leaks nothing.
bool WritePng(const Png& lib, png_structp png, png_infop info, const Frame& frame,
              std::string& out) {
  // Returns 0 when set and non-zero when libpng reports an error by jumping back here, so it must
  // precede the calls that can fail. The jump skips destructors, so objects that own memory must
  // not be created in this function.
  if (setjmp(*lib.setLongjmpFn(png, longjmp, sizeof(jmp_buf)))) return false;
  lib.setWriteFn(png, &out, AppendBytes, NoFlush);
  lib.setIhdr(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
              PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[kSlots];
  for (int i = 0; i < kSlots; i++) {
    uint32_t rgb = MasterRgb(frame.palette[i]);
    colours[i] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
  }
  // The palette must be set before writeInfo, which writes it out ahead of the pixel rows.
  lib.setPlte(png, info, colours, kSlots);
  lib.writeInfo(png, info);
  // One frame byte is one 8-bit index, so the rows go out as they are; without interlacing one
  // pass is enough.
  for (int y = 0; y < kHeight; y++) lib.writeRow(png, &frame.pixels[size_t(y) * kWidth]);
  lib.writeEnd(png, info);
  return true;
}

}  // namespace

std::string EncodePng(const Frame& frame) {
  std::string out;
  const Png* lib = Calls();
  if (!lib) return out;
  png_structp png = lib->createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = lib->createInfoStruct(png);
  // A null info skips the encoding, and the structures are destroyed on either outcome.
  bool ok = info && WritePng(*lib, png, info, frame, out);
  lib->destroyWriteStruct(&png, &info);
  // A failed encode may already have appended some bytes, and callers expect an empty string then.
  if (!ok) out.clear();
  return out;
}

std::optional<RgbImage> DecodePng(std::string_view bytes) {
  const Png* lib = Calls();
  if (!lib) return std::nullopt;
  // The simplified API requires the struct to be zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!lib->imageBeginReadFromMemory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // The format has to be chosen before PNG_IMAGE_SIZE, which depends on it: 10x4 pixels at three
  // bytes each need 120 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  // A stride of 0 means rows without padding. With no background given, libpng blends transparent
  // pixels onto the buffer, which holds zeros, so they turn black.
  if (!lib->imageFinishRead(&image, nullptr, rgb.data(), 0, nullptr)) {
    lib->imageFree(&image);
    return std::nullopt;
  }
  RgbImage out{int(image.width), int(image.height), {}};
  // The cast makes the multiplication run in size_t, not int.
  out.pixels.resize(size_t(out.width) * out.height);
  for (size_t i = 0; i < out.pixels.size(); i++) {
    out.pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  }
  return out;
}

}  // namespace rip
