#include "rip/shared_library.h"

#include <dlfcn.h>

namespace rip {

void* SharedLibrary::Symbol(const char* name) {
  if (!tried_) {
    tried_ = true;
    handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* why = handle_ ? nullptr : dlerror();
    if (!handle_) problem_ = soname_ + " cannot be loaded (" + why + ")";
  }
  void* address = handle_ ? dlsym(handle_, name) : nullptr;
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
