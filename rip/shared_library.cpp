/*
 * Opens a library through the installed loader when a symbol is first asked of it, and keeps the
 * handle or the reason it failed. The loader must be installed before that first lookup, whose
 * outcome stands.
 */
#include "rip/shared_library.h"

namespace rip {

namespace {
LibraryLoader loader;
}  // namespace

void SetLibraryLoader(const LibraryLoader& installed) {
  loader = installed;
}

void* SharedLibrary::Symbol(const char* name) {
  if (!tried_) {
    // Marked before the attempt, so a failed open is not tried again at each later symbol.
    tried_ = true;
    std::string why = "this program loads no library";
    handle_ = loader.open ? loader.open(soname_.c_str(), why) : nullptr;
    if (!handle_) problem_ = soname_ + " cannot be loaded (" + why + ")";
  }
  void* address = handle_ ? loader.symbol(handle_, name) : nullptr;
  // Only the first problem is kept; later misses leave its text alone.
  if (handle_ && !address && problem_.empty()) {
    problem_ = soname_ + " has no " + name;
  }
  return address;
}

// The sonames as the build found them in the libraries' own files.
SharedLibrary& PngLibrary() {
  static SharedLibrary library(TALLYMO_PNG_SONAME);
  return library;
}

SharedLibrary& SixelLibrary() {
  static SharedLibrary library(TALLYMO_SIXEL_SONAME);
  return library;
}

std::string ImageLibraryProblem() {
  for (SharedLibrary* library : {&PngLibrary(), &SixelLibrary()}) {
    if (!library->Problem().empty()) return library->Problem() + ": no picture is drawn";
  }
  return "";
}

}  // namespace rip
