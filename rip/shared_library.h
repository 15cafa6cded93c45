// The image libraries (libpng, libsixel) are loaded at the first picture made, not at
// start-up: a door that only talks to its caller never maps them.
#pragma once

#include <string>

namespace rip {

// How the program opens a library and finds a symbol in it: the OS's loader, which the
// program installs at start (platform's InstallLibraryLoader). Without one, every library
// is missing.
struct LibraryLoader {
  // The library's handle, or nullptr with `why` said.
  void* (*open)(const char* soname, std::string& why) = nullptr;
  void* (*symbol)(void* handle, const char* name) = nullptr;
};
void SetLibraryLoader(const LibraryLoader& loader);

// One shared library, opened by its soname the first time a symbol is asked for.
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* soname) : soname_(soname) {}
  // The symbol's address, or nullptr when the library or the symbol is missing (Problem()
  // then says which).
  void* Symbol(const char* name);
  // "" while the library works; else what is missing, for the sysop.
  const std::string& Problem() const { return problem_; }

 private:
  std::string soname_;
  void* handle_ = nullptr;
  bool tried_ = false;
  std::string problem_;
};

// Sets `function` to the library's `name`; false when it is missing.
template <typename Function>
bool Bind(SharedLibrary& library, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(library.Symbol(name));
  return function != nullptr;
}

// The calls `load` binds from a library, bound once at the first use; nullptr when the
// library cannot give them (ImageLibraryProblem says why).
template <typename Calls>
const Calls* BoundOnce(bool (*load)(Calls&)) {
  static Calls calls{};
  static const bool loaded = load(calls);
  return loaded ? &calls : nullptr;
}

// The image libraries, each opened at its first use.
SharedLibrary& PngLibrary();
SharedLibrary& SixelLibrary();
// What keeps pictures from being made ("" while nothing does): the library that could
// not be loaded, named, and why.
std::string ImageLibraryProblem();

}  // namespace rip
