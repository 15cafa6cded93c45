#include "platform/terminal_graphics.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "rip/image.h"

namespace {

// A terminal answers at once; one that has said nothing by then never will.
constexpr int kAnswerMs = 250;

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool NamesUtf8(const std::string& locale) {
  std::string lower;
  for (char c : locale) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Sends the query and reads the answer in raw modes, so it is neither echoed nor taken as
// typing; the modes are put back before this returns.
bool AskForSixel(int inFd, int outFd) {
  termios saved;
  if (tcgetattr(inFd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= ~(ECHO | ICANON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(inFd, TCSANOW, &raw);
  std::string answer;
  std::optional<DeviceAttributes> found;
  std::string_view query = kDeviceAttributesQuery;
  if (write(outFd, query.data(), query.size()) == static_cast<ssize_t>(query.size())) {
    pollfd p{inFd, POLLIN, 0};
    while (!found && poll(&p, 1, kAnswerMs) > 0) {
      char buffer[128];
      ssize_t n = read(inFd, buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
      found = FindDeviceAttributes(answer);
    }
  }
  tcsetattr(inFd, TCSANOW, &saved);
  return found && found->sixel;
}

}  // namespace

std::optional<DeviceAttributes> FindDeviceAttributes(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    size_t end = at + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end >= bytes.size() || bytes[end] != 'c') continue;
    DeviceAttributes found{at, end + 1 - at, false};
    // The first number is the terminal's class; the attributes follow it.
    std::string_view list = bytes.substr(at + 3, end - at - 3);
    for (size_t start = list.find(';'); start != std::string_view::npos;
         start = list.find(';', start + 1)) {
      size_t stop = list.find(';', start + 1);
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

std::optional<TerminalGraphics> EnvironmentGraphicsSetting() {
  return GraphicsSetting(Env("TALLYMO_GRAPHICS"));
}

TerminalGraphics ChooseGraphics(const std::optional<std::string>& setting, bool sixelAnswered,
                                bool utf8) {
  if (std::optional<TerminalGraphics> named = GraphicsSetting(setting)) return *named;
  if (sixelAnswered) return TerminalGraphics::kSixel;
  return utf8 ? TerminalGraphics::kHalfBlocks : TerminalGraphics::kOff;
}

bool LocaleIsUtf8(const std::optional<std::string>& lcAll,
                  const std::optional<std::string>& lcCtype,
                  const std::optional<std::string>& lang) {
  for (const std::optional<std::string>* locale : {&lcAll, &lcCtype, &lang}) {
    if (*locale && !(*locale)->empty()) return NamesUtf8(**locale);
  }
  return false;
}

bool EnvironmentIsUtf8() {
  return LocaleIsUtf8(Env("LC_ALL"), Env("LC_CTYPE"), Env("LANG"));
}

TerminalGraphics StandardOutputGraphics() {
  if (std::optional<TerminalGraphics> named = EnvironmentGraphicsSetting()) return *named;
  // Output into a file or a pipe keeps the picture's characters for a terminal later.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return TerminalGraphics::kHalfBlocks;
  return ChooseGraphics(std::nullopt, AskForSixel(STDIN_FILENO, STDOUT_FILENO),
                        EnvironmentIsUtf8());
}

int StandardOutputColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::string RenderSummary(const rip::Renderer& renderer) {
  std::string out =
      "RIP screen, 640x350, " + std::to_string(renderer.MouseFields().size()) + " mouse fields";
  std::string keys;
  for (const rip::MouseField& field : renderer.MouseFields()) {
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
