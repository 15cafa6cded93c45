// Drawing streams for the renderer's tests, and the tree's files they compare against.
#pragma once

#include <string>
#include <string_view>

#include "rip/renderer.h"

// The screen after `stream` (a first line counts as just after a line end).
inline rip::Frame DrawStream(std::string_view stream) {
  rip::Renderer renderer;
  renderer.Feed(stream);
  renderer.Finish();
  return renderer.GetFrame();
}

struct PixelIs {
  int x;
  int y;
  int slot;
};
