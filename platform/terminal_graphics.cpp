#include "platform/terminal_graphics.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A terminal answers at once; one that has said nothing by then never will.
constexpr int kAnswerMs = 250;

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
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

std::optional<TerminalGraphics> EnvironmentGraphicsSetting() {
  return GraphicsSetting(Env("TALLYMO_GRAPHICS"));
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
