#include "platform/posix_platform.h"

#include <poll.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "console/rip_mirror.h"
#include "platform/caller_link.h"
#include "platform/console_server.h"
#include "platform/host.h"
#include "platform/local_terminal.h"
#include "platform/process_signals.h"

namespace {
// The platform every layer above reaches through Os(): this one, or a test's fake.
Platform* active = nullptr;
}  // namespace

Platform& Os() {
  return *active;
}

void SetPlatform(Platform* platform) {
  active = platform;
}

namespace {

// How long the end of the door waits for a link that takes none of its last bytes.
constexpr double kLastBytesSeconds = 5;

// Looks at a device made back to back (a picture's blocks each look at the sysop's
// keyboard and the line) reach it at most once per interval. A wait counts as a look: it
// has just taken what the devices had, so the key it woke for is answered at once.
class LookGate {
 public:
  bool Due() {
    double now = MonotonicSeconds();
    if (looked_ && now - last_ < kInterval) return false;
    Looked(now);
    return true;
  }
  void Looked(double now) {
    looked_ = true;
    last_ = now;
  }

 private:
  static constexpr double kInterval = 0.001;
  bool looked_ = false;
  double last_ = 0;
};

class PosixPlatform;
PosixPlatform* current = nullptr;  // the instance the exit handler restores

timespec FromSeconds(double seconds) {
  if (seconds < 0) seconds = 0;
  timespec t;
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
  return t;
}

// Time until the next whole second of the wall clock begins, plus a hair so that the
// clock reads the new second on waking.
timespec UntilNextSecond() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  timespec left;
  left.tv_sec = 0;
  left.tv_nsec = 1000000000L - now.tv_nsec + 200000L;
  if (left.tv_nsec >= 1000000000L) {
    left.tv_sec = 1;
    left.tv_nsec -= 1000000000L;
  }
  return left;
}

timespec Shorter(timespec t, int milliseconds) {
  if (milliseconds < 0) return t;
  timespec m{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  bool shorter = m.tv_sec < t.tv_sec || (m.tv_sec == t.tv_sec && m.tv_nsec < t.tv_nsec);
  return shorter ? m : t;
}

class PosixPlatform : public Platform {
 public:
  PosixPlatform() {
    InstallProcessSignals(RestoreAtExit);
    current = this;
  }
  ~PosixPlatform() override {
    RestoreTerminal();
    if (current == this) current = nullptr;
  }

  LocalTime Now() override {
    timespec now;  // the same clock WaitForInput counts seconds on
    clock_gettime(CLOCK_REALTIME, &now);
    // The clock is read several times a key: one second's local time is worked out once.
    if (now.tv_sec == nowSecond_) return nowLocal_;
    tm parts;
    localtime_r(&now.tv_sec, &parts);
    nowSecond_ = now.tv_sec;
    nowLocal_ = LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    return nowLocal_;
  }

  void Sleep(double seconds, bool keyEndsWait) override {
    BringConsoleUpToDate();
    double end = MonotonicSeconds() + seconds;
    for (;;) {
      if (keyEndsWait && (terminal_.KeyWaiting() || console_.KeyWaiting())) return;
      double left = end - MonotonicSeconds();
      if (left <= 0) return;
      timespec wait = FromSeconds(left);
      if (keyEndsWait) wait = Shorter(wait, terminal_.EscapeDeadlineMs());
      PollOnce(wait, keyEndsWait ? terminal_.KeyboardFd() : -1, false);
    }
  }

  void WaitForInput() override {
    BringConsoleUpToDate();
    if (terminal_.KeyWaiting() || link_.HasData() || link_.CarrierKnownLost()) return;
    if (console_.KeyWaiting()) return;
    PollOnce(Shorter(UntilNextSecond(), terminal_.EscapeDeadlineMs()), terminal_.KeyboardFd(),
             true);
  }

  std::optional<std::string> GetEnv(const std::string& name) override {
    return HostEnvironment(name);
  }

  void ChooseLink(const LinkChoice& choice) override {
    link_.Choose(choice);
    terminal_.DetachIfShared(link_);
  }

  int ConnectToHost(const std::string& host, int port, std::string& why) override {
    return ConnectTcp(host, port, why);
  }

  int SerialOpen(const SerialSettings& settings) override {
    int status = link_.Open(settings);
    if (terminal_.Attached()) {
      terminal_.DetachIfShared(link_);
      if (!terminal_.Attached()) link_.ReapplyLineModes();  // the detach reset that device
    }
    return status;
  }
  void SerialClose() override {
    SendLastBytes();
    link_.Close();
  }
  void SerialSend(std::string_view bytes) override {
    link_.Send(bytes);
    // Output of any size is held only up to a bound: past it the door waits for the link,
    // serving the viewer meanwhile, until the link takes some or counts as gone.
    while (link_.HeldOutput() > kHoldAtMost && !link_.CarrierKnownLost()) {
      PollOnce(UntilNextSecond(), -1, false);
      console_.Publish(screen_.Grid());
    }
  }
  void SetCallerStallLimit(int seconds) override { link_.SetStallLimit(seconds); }
  int SerialReadByte() override { return link_.ReadByte(); }
  bool SerialCarrierLost() override {
    return lineLook_.Due() ? link_.CarrierLost() : link_.CarrierKnownLost();
  }
  bool TakeCarrierLossEvent() override { return link_.TakeLossEvent(); }

  ConsoleScreen& Screen() override { return screen_; }

  std::string ReadLocalKey() override {
    bool look = keyLook_.Due();
    if (look) terminal_.Attach(link_);
    if (look && !terminal_.KeyWaiting()) terminal_.ReadAvailable();
    std::string key = terminal_.NextKey();
    keyFromViewer_ = false;
    if (!key.empty()) return key;
    if (look && !console_.KeyWaiting()) console_.Service(0);
    key = console_.NextKey();
    keyFromViewer_ = !key.empty();
    return key;
  }

  bool HasLocalKeyboard() override {
    terminal_.Attach(link_);
    return terminal_.Attached();
  }

  void Bell() override {
    RenderConsole();  // the caller's bytes wait for the door's next wait
    terminal_.Bell();
  }

  void RunShell() override {
    BringConsoleUpToDate();
    // F5 pressed on an attached viewer: the shell is the viewer's, on its terminal.
    if (keyFromViewer_ && console_.ViewerAttached()) {
      console_.RunViewerShell();
      return;
    }
    const char* shell = std::getenv("SHELL");
    terminal_.RunShell(shell && *shell ? shell : "/bin/sh");
  }

  // The socket is placed once the caller has the first bytes, before the door first waits:
  // making it is the slowest step of a start, and a viewer is served only in waits.
  void ServeConsole(const std::string& node, std::function<NodeStatus()> status) override {
    consoleToOpen_ = ConsoleToOpen{node, std::move(status)};
  }

  void RestoreTerminal() override {
    SendLastBytes();
    console_.Publish(screen_.Grid());
    console_.Close("the door on node " + console_.Name() + " has ended");
    terminal_.Restore();
    link_.RestoreTerminal();
  }

  void Diagnostic(const std::string& line) override {
    openlog("tallymo", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", line.c_str());
    closelog();
    // With -STDIO on a pty, standard error is usually the caller's screen.
    if (link_.SharesDevice(STDERR_FILENO)) return;
    std::string text = "tallymo: " + line + "\n";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  }

 private:
  ConsoleScreen screen_;
  CallerLink link_;
  LocalTerminal terminal_{screen_};
  ConsoleServer console_;
  bool keyFromViewer_ = false;  // the last local key came from the attached viewer
  struct ConsoleToOpen {
    std::string node;
    std::function<NodeStatus()> status;
  };
  std::optional<ConsoleToOpen> consoleToOpen_;  // asked for, not yet placed
  LookGate keyLook_, lineLook_;
  time_t nowSecond_ = -1;  // the second nowLocal_ is the local time of
  LocalTime nowLocal_{};

  // One wait on the caller link (its input when asked, and room for what it is owed),
  // `keyboardFd` and the console sockets, for at most `wait` or until a signal.
  void PollOnce(timespec wait, int keyboardFd, bool linkInput) {
    OpenConsole();
    std::vector<pollfd> fds = {{linkInput ? link_.PollDescriptor() : -1, link_.PollEvents(), 0},
                               {link_.OutputPollDescriptor(), POLLOUT, 0},
                               {keyboardFd, POLLIN, 0}};
    console_.AddPollFds(fds);  // a viewer is served through every wait
    int ready = ppoll(fds.data(), fds.size(), &wait, nullptr);
    double now = MonotonicSeconds();
    if (keyboardFd == terminal_.KeyboardFd()) keyLook_.Looked(now);  // the console always
    if (linkInput) lineLook_.Looked(now);
    if (ready > 0) {
      if (fds[0].revents) link_.OnPollResult(fds[0].revents);
      if (fds[1].revents) link_.OnOutputReady(fds[1].revents);
      if (fds[2].revents) terminal_.OnKeyboardReady(fds[2].revents);
    }
    console_.OnPollResult(fds, 3);  // also when nothing was ready: silent connections time out
    link_.CheckStall();
  }

  // The link is let go: what the caller is owed leaves as long as the link keeps taking
  // it. A link that has taken nothing for kLastBytesSeconds gets no more, so a caller who
  // stopped reading never holds the end of the door.
  void SendLastBytes() {
    link_.Flush();
    while (link_.OutputPollDescriptor() >= 0 && !link_.CarrierKnownLost() &&
           link_.OutputIdleSeconds() < kLastBytesSeconds) {
      PollOnce(UntilNextSecond(), -1, false);
    }
  }

  // Before the door waits: what the caller is owed leaves in one write, and the sysop's
  // terminal shows the screen as it stands.
  void BringConsoleUpToDate() {
    link_.Flush();
    OpenConsole();
    RenderConsole();
    ShowCallerScreen();
  }
  // Once the answer has left: the caller's new bytes go to a viewer and are drawn here.
  void ShowCallerScreen() {
    std::string_view bytes = CallerRipMirror().Take();
    console_.PublishCallerBytes(bytes);
    terminal_.FeedCallerScreen(bytes);
    terminal_.HidePicture(CallerRipMirror().Hidden());
    terminal_.DrawPicture();
  }
  void OpenConsole() {
    if (!consoleToOpen_) return;
    ConsoleToOpen asked = std::move(*consoleToOpen_);
    consoleToOpen_.reset();
    std::string problem = console_.Open(".", asked.node, std::move(asked.status));
    if (!problem.empty()) Diagnostic("no console socket for viewers: " + problem);
  }
  void RenderConsole() {
    terminal_.Attach(link_);
    terminal_.Render();
    console_.Publish(screen_.Grid());
  }

  static void RestoreAtExit() {
    if (current) current->RestoreTerminal();
  }
};

}  // namespace

std::unique_ptr<Platform> MakePosixPlatform() {
  return std::make_unique<PosixPlatform>();
}
