/*
 * Starts the door as a child process on a chosen link (pipes, a pseudo-terminal or a socket pair)
 * and plays its caller. Spawn() sets up the descriptors and forks; from then on Pump() polls the
 * link, stderr and the process, and hands what is ready to Take(), Decode() and Reap(). The
 * waiting methods loop on Pump() until their condition, a deadline or the link's end. raw_ keeps
 * the link's bytes as they came, received_ the same without telnet commands. The remaining code
 * makes temporary door directories and the drop and configuration files a launch needs.
 */
#include "tests/support/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A command starts with kIac, and a data byte of 255 is sent as two. kWill to kDont, 251 to 254,
// covers the four option verbs, each followed by one option byte.
constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

// Reads errno as it stands, so a caller that made other calls since the failure must put the value
// back first, as Spawn() does for fork.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Never negative, because poll() takes a negative timeout as "wait for ever". Less than a whole
// millisecond gives 0, which the callers treat as expired.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

Clock::time_point DeadlineIn(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

// The -1 makes a second close harmless and tells the ">= 0" tests elsewhere that the descriptor is
// gone.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Everything the child needs, built before fork: after fork only async-signal-safe calls.
struct ChildPlan {
  std::vector<std::string> argStore, envStore;
  // These point into the strings of argStore and envStore, so the stores must not change once the
  // pointers are taken.
  std::vector<char*> argv, envp;
  // doorFd is the door's socket end as numbered in the parent; doorNumber is the number the door
  // will find it under.
  int stdinFd = -1, stdoutFd = -1, stderrFd = -1, doorFd = -1, doorNumber = -1;
  // Needs setsid() first, since only a session leader can take a controlling terminal.
  bool controllingTerminal = false;  // stdin is a terminal that becomes the session's own
  pid_t parent = -1;
  const char* workDir = nullptr;
};

// Inherited entries named in setEnv are dropped before the new ones are appended, so no name
// appears with both an old and a new value. A name in both lists ends up set.
std::vector<std::string> ChildEnvironment(const DoorLaunch& launch) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    bool drop = false;
    for (const auto& unset : launch.unsetEnv) drop = drop || name == unset;
    for (const auto& [key, value] : launch.setEnv) drop = drop || name == key;
    if (!drop) env.emplace_back(text);
  }
  for (const auto& [key, value] : launch.setEnv) env.push_back(key + "=" + value);
  return env;
}

// The loop serves kernels without close_range. An empty range closes nothing: with the door on
// descriptor 3, RunChild() asks for 3 to 2.
void CloseFrom(int first, int last) {
  if (syscall(SYS_close_range, first, last, 0) == 0) return;
  for (int fd = first; fd <= last && fd < 4096; ++fd) close(fd);
}

// Leaves through _exit() on failure, so the child does not run the parent's exit handlers or flush
// its copied buffers. Code 126 means the working directory failed, 127 any other step.
[[noreturn]] void RunChild(const ChildPlan& plan) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl() took effect, no death signal would come, so the child checks
  // that it still has the same parent.
  if (getppid() != plan.parent) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // An ignored signal stays ignored across execve, and the constructor ignores SIGPIPE; without
  // this the door would inherit that.
  signal(SIGPIPE, SIG_DFL);
  // A terminal link is the door's controlling terminal, so closing it sends SIGHUP.
  if (plan.controllingTerminal && (setsid() < 0 || ioctl(plan.stdinFd, TIOCSCTTY, 0) < 0)) {
    _exit(127);
  }
  // Lift every source above the targets first so no dup2 overwrites a later source.
  int in = fcntl(plan.stdinFd, F_DUPFD, 200), out = fcntl(plan.stdoutFd, F_DUPFD, 200);
  int err = fcntl(plan.stderrFd, F_DUPFD, 200);
  int door = plan.doorFd >= 0 ? fcntl(plan.doorFd, F_DUPFD, 200) : -1;
  if (in < 0 || out < 0 || err < 0) _exit(127);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  // The standard streams are already in place, so doorNumber may overwrite one of the lifted
  // copies. For number 5, descriptors 3 to 4 and 6 upward are then closed.
  if (door >= 0) {
    if (dup2(door, plan.doorNumber) < 0) _exit(127);
    CloseFrom(3, plan.doorNumber - 1);
    CloseFrom(plan.doorNumber + 1, ~0U >> 1);
  } else {
    CloseFrom(3, ~0U >> 1);
  }
  // Comes before execve, so a relative binary path is looked up from the working directory.
  if (chdir(plan.workDir) != 0) _exit(126);
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  _exit(127);
}

std::string LocalClock(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

DoorProcess::DoorProcess(const DoorLaunch& launch) : link_(launch.link) {
  signal(SIGPIPE, SIG_IGN);  // a door that is gone must show as a failed send, not kill us
  Spawn(launch);
}

// Kills and reaps before closing, so no zombie is left behind.
DoorProcess::~DoorProcess() {
  Kill();
  CloseAll();
}

void DoorProcess::Spawn(const DoorLaunch& launch) {
  // A lower number would replace one of the standard streams set up just before it in the child.
  if (launch.doorDescriptor < 3) throw std::runtime_error("-H descriptor must be 3 or above");
  ChildPlan plan;
  plan.argStore.push_back(launch.binary);
  for (const auto& arg : launch.args) plan.argStore.push_back(arg);
  bool stdio = link_ == CallerLink::kStdio || link_ == CallerLink::kStdioTerminal;
  // The sysop's terminal gets no link word even when linkWord is set.
  if (launch.linkWord && stdio) {
    plan.argStore.push_back("-STDIO");
  } else if (launch.linkWord && link_ != CallerLink::kSysopTerminal) {
    plan.argStore.push_back("-H" + std::to_string(launch.doorDescriptor));
    if (link_ == CallerLink::kRawSocket) plan.argStore.push_back("-RAW");
  }
  plan.envStore = ChildEnvironment(launch);
  // Taken only now that both stores are complete: adding a string could move the others and leave
  // these pointers dangling.
  for (auto& arg : plan.argStore) plan.argv.push_back(arg.data());
  for (auto& env : plan.envStore) plan.envp.push_back(env.data());
  plan.argv.push_back(nullptr);
  plan.envp.push_back(nullptr);
  plan.workDir = launch.workDir.c_str();
  plan.parent = getpid();
  plan.doorNumber = launch.doorDescriptor;

  // Close-on-exec keeps these descriptors out of other programs started meanwhile. The door still
  // gets its own, as the copies made by dup2 do not carry the flag.
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  int errPipe[2], linkA[2] = {-1, -1}, linkB[2] = {-1, -1};
  if (devNull < 0 || pipe2(errPipe, O_CLOEXEC) != 0) Fail("cannot prepare the door's stderr");
  if (link_ == CallerLink::kStdio) {
    if (pipe2(linkA, O_CLOEXEC) != 0 || pipe2(linkB, O_CLOEXEC) != 0) Fail("pipe");
    plan.stdinFd = linkA[0];   // we write linkA[1]
    plan.stdoutFd = linkB[1];  // we read linkB[0]
    inputFd_ = linkA[1];
    callerFd_ = linkB[0];
  } else if (link_ == CallerLink::kStdioTerminal || link_ == CallerLink::kSysopTerminal) {
    // linkA[0] is the terminal's master side (ours), linkA[1] the door's terminal.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(launch.terminalRows);
    size.ws_col = static_cast<unsigned short>(launch.terminalColumns);
    if (openpty(&linkA[0], &linkA[1], nullptr, nullptr, &size) != 0) Fail("openpty");
    fcntl(linkA[0], F_SETFD, FD_CLOEXEC);
    fcntl(linkA[1], F_SETFD, FD_CLOEXEC);
    // Read before the fork, so the door cannot have changed the modes yet.
    tcgetattr(linkA[1], &startModes_);
    plan.stdinFd = plan.stdoutFd = linkA[1];
    plan.controllingTerminal = true;
    callerFd_ = linkA[0];
  } else {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, linkA) != 0) Fail("socketpair");
    // On a socket link, anything the door prints to stdout goes to /dev/null and never mixes with
    // what the caller receives.
    plan.stdinFd = devNull;
    plan.stdoutFd = devNull;
    plan.doorFd = linkA[1];
    callerFd_ = linkA[0];
    // Both ends are sized, as either one's buffer can hold data in transit. Zero or less keeps the
    // system's defaults.
    for (int end : linkA) {
      if (launch.linkBufferBytes <= 0) break;
      setsockopt(end, SOL_SOCKET, SO_SNDBUF, &launch.linkBufferBytes, sizeof(int));
      setsockopt(end, SOL_SOCKET, SO_RCVBUF, &launch.linkBufferBytes, sizeof(int));
    }
  }
  plan.stderrFd = errPipe[1];
  stderrFd_ = errPipe[0];

  pid_ = fork();
  if (pid_ == 0) RunChild(plan);
  // The close() calls below may change errno before Fail() reports it.
  int forkErrno = errno;
  close(devNull);
  close(errPipe[1]);
  // The parent must drop the door's ends. While it held one open, the end of the stream would not
  // show when the door exits.
  if (link_ == CallerLink::kStdio) {
    close(linkA[0]);
    close(linkB[1]);
  } else {
    close(linkA[1]);
  }
  if (pid_ < 0) {
    errno = forkErrno;
    CloseAll();
    Fail("fork");
  }
  // A pidfd turns readable when the process ends, so one poll() can watch for output and exit
  // together. If the call fails, Pump() falls back to asking waitpid.
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  SetNonBlocking(callerFd_);
  SetNonBlocking(stderrFd_);
}

// Doubles byte 255 on a telnet link so that it arrives as data: 65 255 goes out as 65 255 255.
bool DoorProcess::Send(std::string_view keys) {
  std::string bytes;
  for (char c : keys) {
    bytes += c;
    if (link_ == CallerLink::kTelnetSocket && static_cast<unsigned char>(c) == kIac) bytes += c;
  }
  return SendRaw(bytes);
}

// Sends the bytes without telnet escaping. False means the link is closed, failed or stayed full
// for 10 seconds; part of the bytes may have gone out by then.
bool DoorProcess::SendRaw(std::string_view bytes) {
  bool socket = link_ == CallerLink::kTelnetSocket || link_ == CallerLink::kRawSocket;
  int fd = link_ == CallerLink::kStdio ? inputFd_ : callerFd_;
  auto deadline = DeadlineIn(10);
  size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = socket ? send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                       : write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // Our end is non-blocking for reads; keep reading while the door is slow.
      if (MillisecondsLeft(deadline) == 0) return false;
      // A door blocked on writing its own output would never get round to reading ours, so its
      // output is taken in here.
      Pump(1);
    } else {
      return false;
    }
  }
  return fd >= 0;
}

// With pipes only the door's input ends, and its last output can still be read. Other links use
// one descriptor both ways, so closing it also gives up unread output.
void DoorProcess::HangUp() {
  CloseFd(inputFd_);
  if (link_ != CallerLink::kStdio) CloseFd(callerFd_);
}

bool DoorProcess::TerminalModes(termios& modes) const {
  bool terminal = link_ == CallerLink::kStdioTerminal || link_ == CallerLink::kSysopTerminal;
  return terminal && callerFd_ >= 0 && tcgetattr(callerFd_, &modes) == 0;
}

// Reads until the descriptor would block or ends, so it must be non-blocking. Bytes for raw_ are
// recognised by the address of the target string and are decoded as well.
void DoorProcess::Take(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (&into == &raw_) {
        raw_.append(buffer, static_cast<size_t>(n));
        Decode(std::string_view(buffer, static_cast<size_t>(n)));
      } else {
        into.append(buffer, static_cast<size_t>(n));
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of stream, a reset, or EIO from a terminal whose door side is closed: nothing
    // more can come from this descriptor.
    if (fd == callerFd_) {
      // A pipe is finished and can be closed. The other links keep their descriptor, which also
      // serves sending and TerminalModes(), and the flag stops Pump() polling an ended link that
      // would be ready each time.
      if (link_ == CallerLink::kStdio)
        CloseFd(callerFd_);
      else
        linkEnded_ = true;
    } else {
      CloseFd(stderrFd_);
    }
    return;
  }
}

// The state lives in telnetState_, so a command split between two reads is still removed. The
// bytes 255 251 1 65 pass through states 1, 2 and 0 and leave just "A".
void DoorProcess::Decode(std::string_view bytes) {
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (link_ != CallerLink::kTelnetSocket) {
      received_ += c;
      continue;
    }
    switch (telnetState_) {
      case 0:  // data
        if (b == kIac)
          telnetState_ = 1;
        else
          received_ += c;
        break;
      case 1:  // after IAC
        if (b == kIac) received_ += c;
        // A doubled 255 is data, an option verb has one more byte to skip, and SB opens a block.
        // Other commands end here.
        telnetState_ = b == kIac ? 0 : (b >= kWill && b <= kDont) ? 2 : b == kSb ? 3 : 0;
        break;
      case 2:  // option byte of WILL/WONT/DO/DONT
        telnetState_ = 0;
        break;
      case 3:  // inside SB ... IAC SE
        if (b == kIac) telnetState_ = 4;
        break;
      default:  // IAC inside SB
        // Only SE closes the block; a doubled 255 within it is content.
        telnetState_ = b == kSe ? 0 : 3;
        break;
    }
  }
}

// One round of waiting and reading. False means the door has exited and no descriptor is left to
// watch.
bool DoorProcess::Pump(int timeoutMs) {
  pollfd fds[3];
  int count = 0, linkAt = -1, errAt = -1, pidAt = -1;
  // With reading_ off the link is not drained, so the door's output backs up as with a stalled
  // caller.
  if (reading_ && callerFd_ >= 0 && !linkEnded_) fds[linkAt = count++] = {callerFd_, POLLIN, 0};
  if (stderrFd_ >= 0) fds[errAt = count++] = {stderrFd_, POLLIN, 0};
  if (!exitCode_ && pidFd_ >= 0) fds[pidAt = count++] = {pidFd_, POLLIN, 0};
  if (!exitCode_ && pidFd_ < 0) timeoutMs = std::min(timeoutMs, 2);  // no pidfd: poll waitpid
  if (count == 0 && exitCode_) return false;
  int ready = poll(fds, static_cast<nfds_t>(count), timeoutMs);
  if (ready < 0 && errno != EINTR) Fail("poll");
  // Tests for any event, since poll() reports hang-ups and errors unasked and Take() must see them
  // to note the end. After an interrupted poll the zeroed revents leave nothing to do.
  if (linkAt >= 0 && fds[linkAt].revents) Take(callerFd_, raw_);
  if (errAt >= 0 && fds[errAt].revents) Take(stderrFd_, stderr_);
  if (!exitCode_ && (pidAt < 0 || fds[pidAt].revents)) Reap(false);
  return true;
}

// The condition is tried before the link and the clock are checked, so text already read counts
// even after the link has ended or with 0 seconds.
bool DoorProcess::WaitUntil(const std::function<bool(std::string_view)>& done, double seconds) {
  auto deadline = DeadlineIn(seconds);
  for (;;) {
    if (done(Unread())) return true;
    bool linkOpen = callerFd_ >= 0 && !linkEnded_;
    if (!linkOpen || MillisecondsLeft(deadline) == 0) return false;
    Pump(MillisecondsLeft(deadline));
  }
}

bool DoorProcess::WaitFor(std::string_view pattern, double seconds) {
  size_t at = std::string::npos;
  bool found = WaitUntil(
      [&](std::string_view unread) { return (at = unread.find(pattern)) != unread.npos; }, seconds);
  // Moves past the match so the next wait sees only later text: finding ">" in "abc>x" leaves "x".
  // A failed wait leaves the mark alone.
  if (found) mark_ += at + pattern.size();
  return found;
}

// Counts raw bytes, so a telnet command alone is enough for true although received_ has not grown.
bool DoorProcess::ReadSome(double seconds) {
  size_t before = raw_.size();
  auto deadline = DeadlineIn(seconds);
  while (raw_.size() == before) {
    bool linkOpen = callerFd_ >= 0 && !linkEnded_;
    if (!linkOpen || MillisecondsLeft(deadline) == 0) return false;
    Pump(MillisecondsLeft(deadline));
  }
  return true;
}

// On a timeout the result is empty and the door keeps running.
std::optional<int> DoorProcess::WaitExit(double seconds) {
  auto deadline = DeadlineIn(seconds);
  while (!exitCode_) {
    if (MillisecondsLeft(deadline) == 0) return std::nullopt;
    Pump(MillisecondsLeft(deadline));
  }
  // The door is gone: whatever it sent is complete in the link now.
  while (reading_ && callerFd_ >= 0 && !linkEnded_) {
    size_t before = raw_.size();
    Take(callerFd_, raw_);
    // No new bytes and no end of stream means another process still holds the door's side open;
    // without this the loop would not finish.
    if (raw_.size() == before) break;
  }
  if (stderrFd_ >= 0) Take(stderrFd_, stderr_);
  return exitCode_;
}

// Does nothing once exitCode_ is set, because the system may give a reaped pid to another process.
void DoorProcess::Reap(bool block) {
  if (exitCode_ || pid_ <= 0) return;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return;
  // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  CloseFd(pidFd_);
}

void DoorProcess::Kill() {
  if (exitCode_ || pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Reap(true);
}

void DoorProcess::CloseAll() {
  CloseFd(callerFd_);
  CloseFd(inputFd_);
  CloseFd(stderrFd_);
  CloseFd(pidFd_);
}

// --- door directory ---

DoorDirectory::DoorDirectory(const std::string& shippedDoorDir) {
  // The pid separates test processes running at once, the counter the directories within one. A
  // name left from an earlier run gives EEXIST and the next number is tried.
  static std::atomic<int> counter{0};
  for (;;) {
    path_ = "/tmp/tallymo-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    if (mkdir(path_.c_str(), 0755) == 0) break;
    if (errno != EEXIST) Fail("cannot create " + path_);
  }
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(shippedDoorDir)) {
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), fs::path(path_) / entry.path().filename());
  }
}

DoorDirectory::~DoorDirectory() {
  // The error_code form does not throw on a failed removal, which in a destructor would end the
  // program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool DoorDirectory::Exists(const std::string& name) const {
  return std::filesystem::exists(PathOf(name));
}

bool DoorDirectory::WaitForNodeSocket(const std::string& node, double seconds) const {
  std::string path = PathOf("nodes/" + node + ".sock");
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    struct stat info;
    // lstat does not follow links, so the path itself must be a socket. It is looked at before the
    // clock, so 0 seconds still gives one try.
    if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    timespec pause{0, 1000000};  // the path is looked at each millisecond
    nanosleep(&pause, nullptr);
  }
}

// A file that cannot be opened reads as empty text; use Exists() to tell the two apart.
std::string DoorDirectory::Read(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DoorDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path path = PathOf(name);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The stream buffers its output, so a write error may not show until the flush.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void DoorDirectory::Remove(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove(PathOf(name), ignored);
}

// --- drop files ---

std::vector<std::string> DoorSysLines(const Caller& caller) {
  std::string logon = caller.logonTime.empty() ? LocalClock("%H:%M") : caller.logonTime;
  // clang-format off
  return {
      /*  1 */ "COM1:", "38400", "8", std::to_string(caller.node),
      /*  5 */ "38400", "Y", "N", "N",
      /*  9 */ "N", caller.name, "SPRINGFIELD", "555-555-0100",
      /* 13 */ "555-555-0101", "SECRET", "100", "5",
      /* 17 */ "01-15-93", "0", std::to_string(caller.minutesLeft), "RIP",
      /* 21 */ "23", "N", "1,2,3", "1",
      /* 25 */ "12-31-99", "7", "Z", "3",
      /* 29 */ "4", "0", "1000", "01-01-70",
      /* 33 */ "C:\\BBS\\", "OFFLINE", "0", "JQP",
      /* 37 */ "00:00", "Y", "N", "Y",
      /* 41 */ "7", "0", "01-01-96", logon,
      /* 45 */ "0", "10", "0", "0",
      /* 49 */ "0", "NONE", "0", "0",
  };
  // clang-format on
}

std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// "a\r\nb\n" gives "a" and "b" with allCrLf false. A final line end adds no empty line, and empty
// text gives no lines with allCrLf true.
std::vector<std::string> SplitLines(std::string_view text, bool* allCrLf) {
  std::vector<std::string> lines;
  bool crlf = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == text.npos) {
      crlf = false;  // the last line has no end at all
      lines.emplace_back(text.substr(start));
      break;
    }
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r')
      --stop;
    else
      crlf = false;
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
  if (allCrLf) *allCrLf = crlf;
  return lines;
}

std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == text.npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Changes ASCII letters only, whatever the locale; bytes of 128 and up stay as they are.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string DoorSysPath(const DoorDirectory& dir, const Caller& caller) {
  return caller.nodeDir.empty() ? dir.PathOf("DOOR.SYS") : dir.PathOf(caller.nodeDir + "/DOOR.SYS");
}

// Writes the DOOR.SYS and a configuration whose first line points to it, and returns the path
// DoorLaunchFor() takes. Callers with different nodeDir values can share a directory without
// overwriting each other's files.
std::string AddCaller(const DoorDirectory& dir, const Caller& caller) {
  std::string prefix = caller.nodeDir.empty() ? "" : caller.nodeDir + "/";
  dir.Write(prefix + "DOOR.SYS", CrLfText(DoorSysLines(caller)));
  dir.Write(prefix + "tallymo.cfg",
            CrLfText({DoorSysPath(dir, caller), "Tallymo Test BBS", "Sam", "Sysop"}));
  return dir.PathOf(prefix + "tallymo.cfg");
}

// The configuration path is the sole argument here; Spawn() adds the link words after it.
DoorLaunch DoorLaunchFor(const std::string& binary, const DoorDirectory& dir,
                         const std::string& configPath, CallerLink link) {
  DoorLaunch launch;
  launch.binary = binary;
  launch.workDir = dir.Path();
  launch.args = {configPath};
  launch.link = link;
  return launch;
}
