#include "platform/local_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "platform/host.h"
#include "platform/process_signals.h"
#include "platform/terminal_graphics.h"

namespace {

constexpr double kEscapeAlone = 0.030;  // a lone ESC this long is the Esc key
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";

termios KeyboardModes(termios modes) {
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// Said once, inside the session on the terminal's last row for a few seconds, where the
// sysop reads it while the door runs.
std::string SmallTerminalNotice(int rows, int columns) {
  bool fewRows = rows < kScreenRows, fewColumns = columns < kScreenColumns;
  if (!fewRows && !fewColumns) return "";
  std::string lost = fewRows && fewColumns ? "rows and columns" : fewRows ? "rows" : "columns";
  return "This terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         "; the door's is " + std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) +
         ": last " + lost + " not shown";
}

// The shell's process: the sysop's terminal on 0, 1 and 2 and nothing else inherited.
[[noreturn]] void ExecShell(const std::string& shell, int keyboardFd, int outFd) {
  for (int signo : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    signal(signo, SIG_DFL);
  }
  dup2(keyboardFd, STDIN_FILENO);
  dup2(outFd, STDOUT_FILENO);
  dup2(outFd, STDERR_FILENO);
  close_range(3, ~0U, 0);
  execl(shell.c_str(), shell.c_str(), "-i", static_cast<char*>(nullptr));
  _exit(127);
}

// An interactive shell may have moved the terminal to its own process group.
void ReclaimForeground(int fd) {
  if (tcgetsid(fd) != getsid(0) || tcgetpgrp(fd) == getpgrp()) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(fd, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void LocalTerminal::Attach(const CallerLink& link) {
  if (tried_) return;
  // A serial link that is chosen but not open yet may be on this very terminal: wait
  // until the open shows which device it is.
  if (link.Chosen() && link.Kind() == LinkKind::kSerial && !link.EverOpened()) return;
  tried_ = true;
  const char* named = std::getenv("TALLYMO_CONSOLE");
  if (named && *named) {
    int fd = open(named, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // the shell reads it too
    if (!isatty(fd) || link.SharesDevice(fd) || !Take(fd, fd, true)) close(fd);
    return;  // a named console that cannot be used means no console, not standard input
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  if (link.Chosen() && link.Kind() == LinkKind::kStdio) return;
  if (link.SharesDevice(STDIN_FILENO) || link.SharesDevice(STDOUT_FILENO)) return;
  Take(STDIN_FILENO, STDOUT_FILENO, false);
}

bool LocalTerminal::AttachStandardIo() {
  if (tried_) return attached_;
  tried_ = true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  return Take(STDIN_FILENO, STDOUT_FILENO, false);
}

bool LocalTerminal::Take(int keyboardFd, int outFd, bool ownsFd) {
  if (tcgetattr(keyboardFd, &saved_) != 0) return false;
  keyboardFd_ = keyboardFd;
  outFd_ = outFd;
  ownsFd_ = ownsFd;
  attached_ = true;
  MeasureSize();
  std::string notice = SmallTerminalNotice(rows_, columns_);
  if (!notice.empty()) ShowNotice(notice);
  EnterSessionScreen();
  ChooseGraphics();
  return true;
}

// Until the terminal answers (if ever), the locale decides; the answer comes with the
// keys, so the door never waits for it.
void LocalTerminal::ChooseGraphics() {
  std::optional<TerminalGraphics> named = EnvironmentGraphicsSetting();
  picture_.SetGraphics(named ? *named : ::ChooseGraphics(std::nullopt, false, EnvironmentIsUtf8()));
  if (!named) awaitingAttributes_ = WriteOut(kDeviceAttributesQuery);
}

void LocalTerminal::TakeAttributesAnswer(std::string& bytes) {
  std::optional<DeviceAttributes> answer = FindDeviceAttributes(bytes);
  if (!answer) return;
  awaitingAttributes_ = false;
  bytes.erase(answer->at, answer->length);
  if (answer->sixel) picture_.SetGraphics(TerminalGraphics::kSixel);
}

void LocalTerminal::FeedCallerScreen(std::string_view bytes) {
  if (tried_ && !attached_) return;  // no terminal to draw on: the renderer's work is saved
  picture_.Feed(bytes);
}

void LocalTerminal::DrawPicture() {
  if (!attached_) return;
  Render();  // the text rows give way to the picture first
  std::string picture = picture_.Draw(columns_, cellHeight_);
  if (picture.empty() || !WriteOut(picture) || !drawn_) return;
  // A sixel image's height in rows depends on the terminal's font: where it reached the
  // status rows, they are drawn again over it.
  if (picture_.Graphics() != TerminalGraphics::kSixel) return;
  for (int row = ConsolePicture::kRows + 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) drawn_->At(row, column) = {0, 0xFF};
  }
  Render();
}

bool LocalTerminal::MeasureSize() {
  winsize size{};
  int rows = kScreenRows, columns = kScreenColumns;  // a terminal that does not say
  cellHeight_ = 0;
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
    cellHeight_ = size.ws_ypixel / size.ws_row;
  }
  bool changed = rows != rows_ || columns != columns_;
  rows_ = rows;
  columns_ = columns;
  return changed;
}

void LocalTerminal::EnterSessionScreen() {
  termios raw = KeyboardModes(saved_);
  tcsetattr(keyboardFd_, TCSANOW, &raw);
  ArmConsoleRestore(outFd_, keyboardFd_, saved_);
  drawn_.reset();
  picture_.Forget();
  if (WriteOut(kEnterScreen)) Render();
}

void LocalTerminal::LeaveSessionScreen() {
  WriteOut(kTerminalResetBytes);
  if (attached_) tcsetattr(keyboardFd_, TCSANOW, &saved_);
  DisarmConsoleRestore();
}

void LocalTerminal::DetachIfShared(const CallerLink& link) {
  if (!attached_) return;
  if (!link.SharesDevice(keyboardFd_) && !link.SharesDevice(outFd_)) return;
  LeaveSessionScreen();
  Drop();
}

// Stops using the terminal (after it was given back, or when it has gone away).
void LocalTerminal::Drop() {
  DisarmConsoleRestore();
  if (ownsFd_ && keyboardFd_ >= 0) close(keyboardFd_);
  attached_ = false;
  ownsFd_ = false;
  keyboardFd_ = outFd_ = -1;
  drawn_.reset();
}

bool LocalTerminal::WriteOut(std::string_view bytes) {
  while (attached_ && !bytes.empty()) {
    ssize_t n = write(outFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{outFd_, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      Drop();  // the terminal went away: carry on headless
    }
  }
  return attached_;
}

void LocalTerminal::Render() {
  if (!attached_) return;
  std::string bytes;
  if (MeasureSize() && drawn_) {
    // A resized terminal may have reflowed or cut what it showed: start from blank. A
    // notice about its old size, or on its old last row, no longer applies.
    drawn_.reset();
    picture_.Forget();
    notice_.clear();
    bytes = "\x1b[0m\x1b[2J";
  }
  ScreenGrid now = picture_.Showing() ? BesidePicture(screen_.Grid()) : screen_.Grid();
  OverlayNotice(now);
  if (drawn_ && *drawn_ == now) return;
  bytes += RenderScreenDiff(drawn_ ? &*drawn_ : nullptr, now, rows_, columns_);
  if (WriteOut(bytes)) drawn_ = now;
}

void LocalTerminal::ShowNotice(const std::string& text) {
  notice_ = text;
  noticeUntil_ = Clock() + kNoticeSeconds;
}

int LocalTerminal::NoticeDeadlineMs() const {
  if (notice_.empty()) return -1;
  double left = noticeUntil_ - Clock();
  return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

// The notice stands on the last row the terminal shows, in reverse, over the door's own
// cells; once its time is up that row shows the door's screen again.
void LocalTerminal::OverlayNotice(ScreenGrid& grid) {
  if (notice_.empty()) return;
  if (Clock() >= noticeUntil_) {
    notice_.clear();
    return;
  }
  int row = std::min(rows_, kScreenRows);
  int width = std::min(columns_, kScreenColumns);
  for (int column = 1; column <= width; ++column) {
    size_t at = static_cast<size_t>(column - 1);
    auto character = static_cast<unsigned char>(at < notice_.size() ? notice_[at] : ' ');
    grid.At(row, column) = {character, 0x70};
  }
}

double LocalTerminal::Clock() const {
  return clock_ ? clock_() : MonotonicSeconds();
}

void LocalTerminal::OnKeyboardReady(short revents) {
  if (!attached_) return;
  if (revents & POLLIN) {
    char buffer[256];
    ssize_t n = read(keyboardFd_, buffer, sizeof buffer);
    if (n > 0) {
      std::string bytes(buffer, static_cast<size_t>(n));
      if (awaitingAttributes_) TakeAttributesAnswer(bytes);
      keys_.Feed(bytes);
      lastKeyByteAt_ = MonotonicSeconds();
      if (bytes.find('\x1b') != std::string::npos) escapePending_ = true;
      return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    Drop();  // end of input: the terminal hung up
    return;
  }
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) Drop();
}

void LocalTerminal::ReadAvailable() {
  for (int round = 0; round < 4 && attached_; ++round) {
    pollfd p{keyboardFd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    OnKeyboardReady(p.revents);
  }
}

void LocalTerminal::FlushEscapeIfDue() {
  if (escapePending_ && MonotonicSeconds() - lastKeyByteAt_ >= kEscapeAlone) {
    keys_.Flush();
    escapePending_ = false;
  }
}

int LocalTerminal::EscapeDeadlineMs() const {
  if (!escapePending_) return -1;
  double left = lastKeyByteAt_ + kEscapeAlone - MonotonicSeconds();
  return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

bool LocalTerminal::KeyWaiting() {
  FlushEscapeIfDue();
  return keys_.HasKey();
}

std::string LocalTerminal::NextKey() {
  FlushEscapeIfDue();
  return keys_.NextKey();
}

void LocalTerminal::Bell() {
  WriteOut("\a");
}

void LocalTerminal::RunShell(const std::string& shell) {
  if (!attached_) return;
  LeaveSessionScreen();
  struct sigaction ignore {
  }, oldInt, oldQuit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);  // Ctrl-C in the shell is the shell's
  sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t child = fork();
  if (child == 0) ExecShell(shell, keyboardFd_, outFd_);
  if (child > 0) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  ReclaimForeground(keyboardFd_);
  keys_ = KeyDecoder();
  escapePending_ = false;
  EnterSessionScreen();
}

void LocalTerminal::Restore() {
  if (!attached_) return;
  Render();
  LeaveSessionScreen();
  Drop();
}
