/*
 * Picks the form a terminal picture takes and builds the text sent for it. A terminal's answer is
 * scanned for its sixel attribute; that flag, the named setting and the locale's character set
 * meet in ChooseGraphics, and its result tells TerminalPicture which encoder or summary to use.
 * The functions keep no state between calls, so detection can be repeated whenever more bytes or
 * other settings are at hand.
 */
#include "console/picture_forms.h"

#include "rip/image.h"

namespace {

bool NamesUtf8(const std::string& locale) {
  std::string lower;
  // Only ASCII letters are folded, so "en_US.UTF-8" and "de_DE.utf8" both match whatever the
  // program's own locale is.
  for (char c : locale) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

std::optional<DeviceAttributes> FindDeviceAttributes(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    size_t end = at + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    // An answer cut off at the end of the bytes, or another reply such as ESC [ ? 25 h, is passed
    // over; a cut one can be found once the rest is appended.
    if (end >= bytes.size() || bytes[end] != 'c') continue;
    DeviceAttributes found{at, end + 1 - at, false};
    // The first number is the terminal's class; the attributes follow it.
    std::string_view list = bytes.substr(at + 3, end - at - 3);
    for (size_t start = list.find(';'); start != std::string_view::npos;
         start = list.find(';', start + 1)) {
      size_t stop = list.find(';', start + 1);
      // Whole items are compared, so 14 or 42 does not count as 4. "62;4" gives the one item "4".
      if (list.substr(start + 1, stop == std::string_view::npos ? stop : stop - start - 1) == "4")
        found.sixel = true;
    }
    return found;
  }
  return std::nullopt;
}

std::optional<TerminalGraphics> GraphicsSetting(const std::optional<std::string>& value) {
  if (value == "sixel") return TerminalGraphics::kSixel;
  if (value == "halfblocks") return TerminalGraphics::kHalfBlocks;
  if (value == "off") return TerminalGraphics::kOff;
  return std::nullopt;
}

TerminalGraphics ChooseGraphics(const std::optional<std::string>& setting, bool sixelAnswered,
                                bool utf8) {
  // A recognised setting wins over detection, "off" on a sixel terminal included.
  if (std::optional<TerminalGraphics> named = GraphicsSetting(setting)) return *named;
  if (sixelAnswered) return TerminalGraphics::kSixel;
  return utf8 ? TerminalGraphics::kHalfBlocks : TerminalGraphics::kOff;
}

bool LocaleIsUtf8(const std::optional<std::string>& lcAll,
                  const std::optional<std::string>& lcCtype,
                  const std::optional<std::string>& lang) {
  for (const std::optional<std::string>* locale : {&lcAll, &lcCtype, &lang}) {
    // The first non-empty value decides alone: LC_ALL "C" gives false even when LANG is
    // "en_US.UTF-8".
    if (*locale && !(*locale)->empty()) return NamesUtf8(**locale);
  }
  return false;
}

std::string RenderSummary(const rip::Renderer& renderer) {
  std::string out =
      "RIP screen, 640x350, " + std::to_string(renderer.MouseFields().size()) + " mouse fields";
  std::string keys;
  for (const rip::MouseField& field : renderer.MouseFields()) {
    // Fields without a host command are in the count above but not in this list.
    if (!field.hostCommand.empty()) keys += (keys.empty() ? "" : " ") + field.hostCommand;
  }
  if (!keys.empty()) out += ": " + keys;
  out += "\nnot drawn:";
  if (renderer.Undrawn().empty()) out += " none";
  for (const auto& [name, count] : renderer.Undrawn())
    out += " " + name + " (" + std::to_string(count) + ")";
  return out + "\n";
}

std::string TerminalPicture(const rip::Renderer& renderer, TerminalGraphics graphics, int columns) {
  switch (graphics) {
    case TerminalGraphics::kSixel:
      return rip::EncodeSixel(renderer.GetFrame()) + "\r\n";
    case TerminalGraphics::kOff:
      return RenderSummary(renderer);
    case TerminalGraphics::kHalfBlocks:
      break;
  }
  return rip::EncodeHalfBlocks(renderer.GetFrame(), columns);
}
