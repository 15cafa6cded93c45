// The forms a RIP screen takes on the sysop's terminal: sixel graphics, a picture of
// upper-half blocks in 24-bit colour, or text only, and how the form is chosen from
// TALLYMO_GRAPHICS, the terminal's answer to the DA1 query and the locale's character set.
// platform/terminal_graphics.h asks the terminal and the environment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rip/renderer.h"

enum class TerminalGraphics { kHalfBlocks, kSixel, kOff };

// Primary device attributes: a terminal answers "ESC [ ? 62 ; 4 ; ... c", where the
// attribute 4 says it draws sixel graphics.
constexpr char kDeviceAttributesQuery[] = "\x1b[c";

struct DeviceAttributes {
  size_t at = 0, length = 0;  // where the answer stands in the bytes searched
  bool sixel = false;
};
// The first whole DA1 answer in bytes read from a terminal's keyboard.
std::optional<DeviceAttributes> FindDeviceAttributes(std::string_view bytes);

// The form TALLYMO_GRAPHICS names ("sixel", "halfblocks" or "off"); none for any other value.
std::optional<TerminalGraphics> GraphicsSetting(const std::optional<std::string>& value);
// The setting's form; else sixel when the terminal said it has it, the half-block picture
// on a UTF-8 terminal, text on any other.
TerminalGraphics ChooseGraphics(const std::optional<std::string>& setting, bool sixelAnswered,
                                bool utf8);

// The character set of the locale (LC_ALL, else LC_CTYPE, else LANG) is UTF-8.
bool LocaleIsUtf8(const std::optional<std::string>& lcAll,
                  const std::optional<std::string>& lcCtype,
                  const std::optional<std::string>& lang);

// What the terminal is sent for a drawn screen in the given form, `columns` wide.
std::string TerminalPicture(const rip::Renderer& renderer, TerminalGraphics graphics, int columns);
// The text form: mouse fields and the commands the renderer did not draw.
std::string RenderSummary(const rip::Renderer& renderer);
