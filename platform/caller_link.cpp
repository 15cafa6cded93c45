#include "platform/caller_link.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/descriptors.h"
#include "platform/host.h"
#include "platform/process_signals.h"

namespace {

constexpr size_t kMaxBuffered = 64 * 1024;  // stop reading ahead of a flooding caller
constexpr size_t kReadChunk = 4096;

// Raw byte mode that keeps the line settings (speed, character size, parity) as found.
termios RawModes(termios modes) {
  modes.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  modes.c_oflag &= ~OPOST;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag |= CREAD;
  return modes;
}

// False when `fd` is not open; the flags it has are read once for both.
bool SetCloseOnExec(int fd) {
  int flags = fd >= 0 ? fcntl(fd, F_GETFD) : -1;
  if (flags < 0) return false;
  fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return true;
}

bool IsOpenDescriptor(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) >= 0;
}

// A descriptor the BBS shares with the door is made non-blocking for the session only.
int SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

}  // namespace

std::string SerialDevicePath(int port) {
  std::string name = "TALLYMO_COM" + std::to_string(port);
  const char* named = std::getenv(name.c_str());
  if (named && *named) return named;
  if (port < 1) return "";
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool SameDevice(int a, int b) {
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev) return true;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  // /dev/tty and the terminal it stands for have different device numbers, but both
  // answer with the session of the one controlling terminal.
  pid_t sidA = -1, sidB = -1;
  return ioctl(a, TIOCGSID, &sidA) == 0 && ioctl(b, TIOCGSID, &sidB) == 0 && sidA == sidB;
}

CallerLink::~CallerLink() {
  Flush();
  CloseSerial();
  RestoreTerminal();
}

void CallerLink::Choose(const LinkChoice& choice) {
  if (open_ || prepared_) return;  // the link is fixed once it has been used
  kind_ = choice.kind;
  socketFd_ = choice.descriptor;
  chosen_ = true;
}

int CallerLink::Open(const SerialSettings& settings) {
  everOpened_ = true;
  NoteCallerLinkOpened();
  bool opened;
  if (kind_ == LinkKind::kSerial) {
    CloseSerial();
    opened = OpenSerial(settings);
  } else {
    opened = prepared_ || PrepareInherited();  // a reopen resumes the same descriptor
    open_ = opened;
  }
  if (!opened) carrierLost_ = true;
  if (settings.fossil) return opened ? kFossilPresent : 0;
  return settings.irq;
}

bool CallerLink::OpenSerial(const SerialSettings& settings) {
  carrierLost_ = false;
  eventRaised_ = false;
  lossEvent_ = false;
  std::string path = SerialDevicePath(settings.port);
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (tcgetattr(fd, &serialSaved_) != 0) {  // not a terminal: no serial line
    close(fd);
    return false;
  }
  serialRaw_ = RawModes(serialSaved_);
  serialRaw_.c_cflag &= ~(HUPCL | CRTSCTS);  // closing must never hang up the caller
  if (settings.flowControl & 1) serialRaw_.c_iflag |= IXON | IXOFF;
  if (settings.flowControl & 2) serialRaw_.c_cflag |= CRTSCTS;
  serialRaw_.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data is EAGAIN, 0 is a hang-up
  serialRaw_.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &serialRaw_);
  int lines = 0;
  modemLines_ = ioctl(fd, TIOCMGET, &lines) == 0;
  serialFd_ = fd;
  open_ = true;
  return true;
}

void CallerLink::CloseSerial() {
  if (serialFd_ < 0) return;
  // What the device already holds is taken first: the last close may discard the queue,
  // and a port refresh must not lose the caller's keys.
  ReadAvailable();
  termios back = serialSaved_;
  back.c_cflag &= ~HUPCL;  // DTR stays up when the descriptor closes
  tcsetattr(serialFd_, TCSANOW, &back);
  close(serialFd_);
  serialFd_ = -1;
  open_ = false;
}

bool CallerLink::PrepareInherited() {
  if (kind_ == LinkKind::kStdio) {
    if (!IsOpenDescriptor(STDIN_FILENO) || !IsOpenDescriptor(STDOUT_FILENO)) return false;
    if (tcgetattr(STDIN_FILENO, &stdinSaved_) == 0) {
      stdinRawModes_ = RawModes(stdinSaved_);
      stdinRawModes_.c_cc[VMIN] = 0;  // a read never blocks; poll tells data from EOF
      stdinRawModes_.c_cc[VTIME] = 0;
      ArmStdinRestore(stdinSaved_);
      stdinRaw_ = true;
      tcsetattr(STDIN_FILENO, TCSANOW, &stdinRawModes_);
    }
    // A caller who stops reading must never block the door in a write.
    stdoutFlags_ = SetNonBlocking(STDOUT_FILENO);
  } else {
    // A child (the sysop's shell) never gets the caller.
    if (!SetCloseOnExec(socketFd_)) return false;
    isSocket_ = IsSocketDescriptor(socketFd_);
    if (isSocket_) TakeOverDelay();
  }
  prepared_ = true;
  return true;
}

// The door sends each answer in one write when it is about to wait, so Nagle's delay
// would only hold a redraw's tail back for the caller's acknowledgement. The BBS keeps
// the socket after the door, so its own setting is noted and given back.
void CallerLink::TakeOverDelay() {
  int own = 0;
  socklen_t size = sizeof own;
  if (getsockopt(socketFd_, IPPROTO_TCP, TCP_NODELAY, &own, &size) != 0 || own != 0) return;
  int on = 1;
  noDelaySet_ = setsockopt(socketFd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
  savedNoDelay_ = own;
}

void CallerLink::Close() {
  Flush();
  if (kind_ == LinkKind::kSerial) {
    CloseSerial();
  } else {
    open_ = false;  // released only: the descriptor and the bytes received stay
  }
}

int CallerLink::InputFd() const {
  switch (kind_) {
    case LinkKind::kSerial:
      return serialFd_;
    case LinkKind::kStdio:
      return STDIN_FILENO;
    default:
      return socketFd_;
  }
}

int CallerLink::OutputFd() const {
  if (kind_ == LinkKind::kStdio) return STDOUT_FILENO;
  return kind_ == LinkKind::kSerial ? serialFd_ : socketFd_;
}

void CallerLink::Send(std::string_view bytes) {
  if (!open_ || bytes.empty()) return;
  if (CarrierKnownLost()) {
    RaiseEvent();
    return;
  }
  if (outgoing_.empty()) lastTaken_ = Clock();  // the stall counts from the first byte owed
  // Only a 0xFF byte needs telnet's doubling; text without one is held as it is.
  bool plain = kind_ != LinkKind::kTelnetSocket || !std::memchr(bytes.data(), 0xFF, bytes.size());
  if (plain) {
    outgoing_.append(bytes);
  } else {
    outgoing_ += TelnetEncode(bytes);
  }
  // The first bytes of the answer to a key leave at once, so the caller sees the answer
  // begin without waiting for the whole of it; the rest is gathered for one more write.
  if (answerPending_ || outgoing_.size() >= kSendAt) {
    answerPending_ = false;
    Flush();
  }
}

// Bytes held were sent while the line was up, so they are written even when the input
// has ended since (a pipe's caller may still read); a dead line fails the write. While
// the link is released (a port refresh) they wait for it to be opened again.
void CallerLink::Flush() {
  if (outgoing_.empty() || !open_) return;
  if (DcdOff() || !WriteHeld()) {
    LoseCarrier();
    DropOutput();
    return;
  }
  CheckStall();
}

// Writes what the link takes without waiting. False when the caller is gone.
bool CallerLink::WriteHeld() {
  int fd = OutputFd();
  size_t done = 0;
  bool gone = false;
  while (done < outgoing_.size()) {
    const char* from = outgoing_.data() + done;
    size_t left = outgoing_.size() - done;
    ssize_t n =
        isSocket_ ? send(fd, from, left, MSG_NOSIGNAL | MSG_DONTWAIT) : write(fd, from, left);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR && !HangupSignalled()) continue;
    gone = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));  // EPIPE, EIO, a signal
    break;
  }
  if (done > 0) {
    outgoing_.erase(0, done);
    lastTaken_ = Clock();
  }
  return !gone;
}

void CallerLink::CheckStall() {
  if (outgoing_.empty() || carrierLost_ || Clock() - lastTaken_ < stallLimit_) return;
  LoseCarrier();
  DropOutput();
}

void CallerLink::DropOutput() {
  outgoing_.clear();
  RaiseEvent();
}

double CallerLink::Clock() const {
  return clock_ ? clock_() : MonotonicSeconds();
}

int CallerLink::OutputPollDescriptor() const {
  if (!open_ || carrierLost_ || outgoing_.empty()) return -1;
  return OutputFd();
}

void CallerLink::OnOutputReady(short revents) {
  if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
    LoseCarrier();
    DropOutput();
    return;
  }
  if (revents & POLLOUT) Flush();
}

int CallerLink::ReadByte() {
  if (Backlogged()) return 0;
  // The door looks for its next key once its answer so far is made: that answer leaves
  // before the line is looked at.
  if (!HasData()) {
    Flush();
    ReadAvailable();
  }
  if (!HasData()) return 0;
  auto byte = static_cast<unsigned char>(received_[readPos_++]);
  answerPending_ = true;
  if (readPos_ == received_.size()) {
    received_.clear();
    readPos_ = 0;
  }
  return byte;
}

// SIGHUP is the caller hanging up only once there is a caller link; a local session
// has none to lose.
bool CallerLink::CarrierKnownLost() const {
  return carrierLost_ || (everOpened_ && HangupSignalled());
}

bool CallerLink::CarrierLost() {
  if (CarrierKnownLost()) return true;
  if (open_) ReadAvailable();
  return CarrierKnownLost() || DcdOff();
}

bool CallerLink::DcdOff() const {
  if (kind_ != LinkKind::kSerial || serialFd_ < 0 || !modemLines_) return false;
  int lines = 0;
  if (ioctl(serialFd_, TIOCMGET, &lines) != 0) return false;
  return !(lines & TIOCM_CAR);
}

bool CallerLink::TakeLossEvent() {
  bool raised = lossEvent_;
  lossEvent_ = false;
  return raised;
}

void CallerLink::LoseCarrier() {
  carrierLost_ = true;
}

void CallerLink::RaiseEvent() {
  if (eventRaised_) return;  // one loss, one event
  eventRaised_ = true;
  lossEvent_ = true;
}

int CallerLink::PollDescriptor() const {
  if (!open_ || carrierLost_) return -1;
  return InputFd();
}

// While the caller is owed a backlog only its hang-up is watched: its keys wait.
short CallerLink::PollEvents() const {
  short input = Backlogged() ? 0 : POLLIN;
  return isSocket_ ? static_cast<short>(input | POLLRDHUP) : input;
}

// How many taken bytes may sit in front of the unread ones before they are dropped.
constexpr size_t kCompactAfter = 4096;

void CallerLink::ReadAvailable() {
  int fd = PollDescriptor();
  if (fd < 0) return;
  // Poll first: on an inherited descriptor a read could block, and on a terminal a
  // read of 0 only means end of input when poll said there was something to read.
  // Bytes already taken are dropped first, so a caller who types faster than the door
  // reads never makes the buffer grow past what is still unread.
  if (readPos_ >= kCompactAfter) {
    received_.erase(0, readPos_);
    readPos_ = 0;
  }
  for (int round = 0; round < 4 && !carrierLost_; ++round) {
    if (received_.size() - readPos_ >= kMaxBuffered) return;
    pollfd p{fd, PollEvents(), 0};
    if (poll(&p, 1, 0) <= 0) return;
    OnPollResult(p.revents);
  }
}

void CallerLink::OnPollResult(short revents) {
  if (revents & POLLIN) ReadOnce();
  if (revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) LoseCarrier();
}

void CallerLink::ReadOnce() {
  char buffer[kReadChunk];
  int fd = InputFd();
  ssize_t n =
      isSocket_ ? recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) : read(fd, buffer, sizeof buffer);
  if (n > 0) {
    Received(std::string_view(buffer, static_cast<size_t>(n)));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    LoseCarrier();  // end of input, reset connection, EIO of a hung-up terminal
  }
}

void CallerLink::Received(std::string_view bytes) {
  if (kind_ == LinkKind::kTelnetSocket) {
    telnet_.Decode(bytes, received_);
  } else {
    received_.append(bytes);
  }
}

bool CallerLink::SharesDevice(int fd) const {
  switch (kind_) {
    case LinkKind::kSerial:
      return serialFd_ >= 0 && SameDevice(fd, serialFd_);
    case LinkKind::kStdio:
      return SameDevice(fd, STDIN_FILENO) || SameDevice(fd, STDOUT_FILENO);
    default:
      return IsOpenDescriptor(socketFd_) && SameDevice(fd, socketFd_);
  }
}

void CallerLink::ReapplyLineModes() {
  if (serialFd_ >= 0) tcsetattr(serialFd_, TCSANOW, &serialRaw_);
  if (stdinRaw_) tcsetattr(STDIN_FILENO, TCSANOW, &stdinRawModes_);
}

void CallerLink::RestoreTerminal() {
  Flush();  // the last answer leaves before the socket gets its own setting back
  if (stdoutFlags_ >= 0) {
    fcntl(STDOUT_FILENO, F_SETFL, stdoutFlags_);
    stdoutFlags_ = -1;
  }
  if (noDelaySet_) {
    noDelaySet_ = false;
    setsockopt(socketFd_, IPPROTO_TCP, TCP_NODELAY, &savedNoDelay_, sizeof savedNoDelay_);
  }
  if (!stdinRaw_) return;
  stdinRaw_ = false;
  DisarmStdinRestore();
  tcsetattr(STDIN_FILENO, TCSANOW, &stdinSaved_);
}
