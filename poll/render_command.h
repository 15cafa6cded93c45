// tallymo --render FILE... [--png OUT]: draws RIP files, in order as one stream, the way a
// caller's RIP terminal shows them, into a PNG or onto the sysop's terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rip/renderer.h"

enum class TerminalGraphics { kHalfBlocks, kSixel, kOff };

// TALLYMO_GRAPHICS: "sixel", "off", else (unset too) the half-block picture.
TerminalGraphics GraphicsFromSetting(const std::optional<std::string>& value);

struct RenderRequest {
  std::vector<std::string> files;
  std::string pngPath;  // empty: draw on the terminal
  std::string error;    // set when the words do not make a request
};
RenderRequest ParseRenderWords(const std::vector<std::string>& words);

// What the terminal is sent for a drawn screen in the given form, `columns` wide.
std::string TerminalPicture(const rip::Renderer& renderer, TerminalGraphics graphics, int columns);
// The text form: mouse fields and the commands the renderer did not draw.
std::string RenderSummary(const rip::Renderer& renderer);

// The whole command: 0 when drawn, 1 when a file cannot be read or written, 2 for bad words.
int RenderCommand(const std::vector<std::string>& words, Platform& os);
