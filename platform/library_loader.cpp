/*
 * Wraps the dynamic loader in two functions and registers them with the renderer.
 */
#include "platform/library_loader.h"

#include <dlfcn.h>

#include <string>

#include "rip/shared_library.h"

namespace {

void* OpenLibrary(const char* soname, std::string& why) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) why = dlerror();
  return handle;
}

void* FindSymbol(void* handle, const char* name) {
  return dlsym(handle, name);
}

}  // namespace

void InstallLibraryLoader() {
  rip::SetLibraryLoader({.open = OpenLibrary, .symbol = FindSymbol});
}
