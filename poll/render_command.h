// tallymo --render FILE... [--png OUT]: draws RIP files, in order as one stream, the way a
// caller's RIP terminal shows them, into a PNG or onto the sysop's terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal_graphics.h"
#include "rip/renderer.h"

struct RenderRequest {
  std::vector<std::string> files;
  std::string pngPath;  // empty: draw on the terminal
  std::string error;    // set when the words do not make a request
};
RenderRequest ParseRenderWords(const std::vector<std::string>& words);

// The whole command: 0 when drawn, 1 when a file cannot be read or written, 2 for bad words.
int RenderCommand(const std::vector<std::string>& words, Platform& os);
