#include "platform/console_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/process_signals.h"

namespace {

// The folder's lock, held briefly by a door placing or removing its socket. A signal may
// interrupt the wait; after a few tries without it the caller goes on unlocked.
bool LockFolder(int dirFd) {
  for (int tries = 0; tries < 200; ++tries) {
    if (flock(dirFd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    usleep(10000);
  }
  return false;
}

// A nodes/ folder a door made carries the sticky bit, so whichever door leaves it empty
// last removes it, while a folder the sysop made stays.
constexpr mode_t kDoorsFolderMode = S_ISVTX | 0700;

constexpr size_t kMaxClients = 8;
constexpr size_t kMaxKeys = 64;  // keys not yet taken; the viewer is not read beyond this
constexpr int kMaxHolders = 99;  // <node>-2.sock ... <node>-99.sock

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// What stands at `path`: nothing, a socket a running door answers on, a socket nobody
// answers on (left by a door that crashed), or something else that is not ours to remove.
enum class Holder { kFree, kLive, kStale, kOther };

Holder HolderOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Holder::kFree : Holder::kOther;
  if (!S_ISSOCK(info.st_mode)) return Holder::kOther;
  sockaddr_un address;
  if (!FillAddress(path, address)) return Holder::kOther;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Holder::kOther;
  int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int error = errno;
  close(fd);
  if (result == 0 || error == EAGAIN) return Holder::kLive;  // EAGAIN: its backlog is full
  return error == ECONNREFUSED ? Holder::kStale : Holder::kOther;
}

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// A listening socket bound at `path`, or -1 with `problem` said. Nobody else may even
// connect: the socket is born 0600.
int Listen(const std::string& path, std::string& problem) {
  sockaddr_un address;
  if (!FillAddress(path, address)) {
    problem = "socket path too long: " + path;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    problem = SystemError("cannot make a socket");
    return -1;
  }
  mode_t oldMask = umask(0077);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(oldMask);
  if (bound != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
    problem = SystemError("cannot listen on " + path);
    if (bound == 0) unlink(path.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

// Renames `from` to `to` unless `to` exists (EEXIST), as a bind onto it would have failed;
// where the file system has no such rename, under the folder lock a plain one.
bool PlaceWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  return errno == EINVAL && rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string ConsoleServer::Open(const std::string& doorDir, const std::string& node,
                                std::function<NodeStatus()> status) {
  if (IsOpen()) return "";
  status_ = std::move(status);
  std::string dir = doorDir + "/nodes";
  for (;;) {
    bool made = mkdir(dir.c_str(), kDoorsFolderMode) == 0;
    if (!made && errno != EEXIST) return SystemError("cannot make " + dir);
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return SystemError("cannot open " + dir);
    // Two doors starting on one node number must not both take a stale name's place.
    LockFolder(dirFd);
    // Another door leaving may have removed the empty folder before the lock was had.
    struct stat info;
    if (fstat(dirFd, &info) == 0 && info.st_nlink == 0) {
      close(dirFd);
      continue;
    }
    std::string problem = Bind(dir, node);
    close(dirFd);  // releases the lock
    if (problem.empty()) dir_ = dir;
    return problem;
  }
}

// Listening under a temporary name first and renamed into place, so whoever sees a
// <name>.sock can connect at once. The temporary is named after the node and this process
// (as a replaced file's is), and one a door killed before its rename left is cleared here.
std::string ConsoleServer::Bind(const std::string& dir, const std::string& node) {
  RemoveDeadReplacementTemporaries(dir + "/", {node + ".sock"});
  std::string temporary =
      ReplacementTemporaryPrefix(dir + "/" + node + ".sock") + std::to_string(getpid());
  unlink(temporary.c_str());  // an earlier process of this id was killed in between
  std::string problem;
  int fd = Listen(temporary, problem);
  if (fd < 0) return problem;
  struct stat info;
  if (stat(temporary.c_str(), &info) != 0) problem = SystemError("cannot listen on " + temporary);
  for (int holder = 1; problem.empty() && holder <= kMaxHolders; ++holder) {
    std::string name = holder == 1 ? node : node + "-" + std::to_string(holder);
    std::string path = dir + "/" + name + ".sock";
    Holder found = HolderOf(path);
    if (found == Holder::kLive || found == Holder::kOther) continue;
    if (found == Holder::kStale) unlink(path.c_str());
    if (!PlaceWithoutReplacing(temporary, path)) {
      if (errno != EEXIST) problem = SystemError("cannot place " + path);
      continue;  // another door took the name in the meantime
    }
    listenFd_ = fd;
    name_ = name;
    path_ = path;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return "";
  }
  unlink(temporary.c_str());
  close(fd);
  return problem.empty() ? "no free socket name for node " + node + " in " + dir : problem;
}

void ConsoleServer::Close(const std::string& reason) {
  if (!IsOpen()) return;
  if (lastGrid_) Publish(*lastGrid_);
  for (Client& client : clients_) {
    if (client.role != Role::kNew) Queue(client, ConsoleMessage::kEnded, reason);
    if (!client.dead) Flush(client);  // one try: the door is leaving
    Drop(client);
  }
  Sweep();
  close(listenFd_);
  listenFd_ = -1;
  // Only our own socket: another door may have taken the name since.
  struct stat info;
  if (stat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
    unlink(path_.c_str());
  }
  RemoveMadeFolder();
}

// The nodes/ folder a door made goes again when nothing is left in it, so a door started
// in the wrong directory leaves no trace there; a folder that holds another door's socket
// (or anything else) stays, and the last door to leave it removes it.
void ConsoleServer::RemoveMadeFolder() {
  if (dir_.empty()) return;
  int dirFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (dirFd >= 0 && fstat(dirFd, &info) == 0 && (info.st_mode & 07777) == kDoorsFolderMode &&
      info.st_uid == geteuid()) {
    // No door is between making its socket's place and binding it; without the lock the
    // folder stays.
    if (LockFolder(dirFd)) rmdir(dir_.c_str());
  }
  if (dirFd >= 0) close(dirFd);
  dir_.clear();
}

void ConsoleServer::AddPollFds(std::vector<pollfd>& fds) const {
  if (!IsOpen()) return;
  fds.push_back({listenFd_, POLLIN, 0});
  for (const Client& client : clients_) {
    short events = 0;
    bool keysFull = &client == viewer_ && keys_.size() >= kMaxKeys;
    if (!client.closing && !keysFull) events |= POLLIN;
    if (!client.out.empty()) events |= POLLOUT;
    fds.push_back({client.fd, events, 0});
  }
}

void ConsoleServer::OnPollResult(const std::vector<pollfd>& fds, size_t first) {
  if (!IsOpen() || first >= fds.size()) return;
  bool acceptReady = fds[first].revents & POLLIN;
  for (size_t i = first + 1; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    for (Client& client : clients_) {
      if (client.dead || client.fd != fds[i].fd) continue;
      if (fds[i].revents & POLLOUT) Flush(client);
      if (!client.dead && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) Receive(client);
      break;
    }
  }
  Sweep();
  // Accepted last, so a descriptor number reused by a new client is not taken for the
  // one this poll reported on.
  if (acceptReady) Accept();
}

void ConsoleServer::Service(int timeoutMs) {
  if (!IsOpen()) return;
  std::vector<pollfd> fds;
  AddPollFds(fds);
  poll(fds.data(), fds.size(), timeoutMs);
  OnPollResult(fds, 0);  // also when nothing was ready: silent connections time out
}

void ConsoleServer::Accept() {
  for (int round = 0; round < 4; ++round) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Admit(fd);
  }
}

void ConsoleServer::Admit(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    close(fd);
    return;
  }
  if (peer.uid != geteuid() && peer.uid != 0) {
    Refuse(fd, "node " + name_ + " belongs to user id " + std::to_string(geteuid()) +
                   ": only that user or root may attach");
    return;
  }
  // Connections that have not said who they are yet give way to a new one, so silent
  // connections can never keep the sysop out.
  if (clients_.size() >= kMaxClients) DropOldestSilent();
  if (clients_.size() >= kMaxClients) {
    Refuse(fd, "node " + name_ + " has too many connections");
    return;
  }
  Client& client = clients_.emplace_back();
  client.fd = fd;
  client.pid = peer.pid;
  client.acceptedAt = Clock();
}

void ConsoleServer::DropOldestSilent() {
  for (Client& client : clients_) {
    if (client.role != Role::kNew || client.dead) continue;
    Drop(client);
    Sweep();
    return;
  }
}

double ConsoleServer::Clock() const {
  return clock_ ? clock_() : MonotonicSeconds();
}

void ConsoleServer::Refuse(int fd, const std::string& reason) {
  std::string frame = Frame(ConsoleMessage::kRefused, reason);
  [[maybe_unused]] ssize_t sent = send(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  close(fd);
}

void ConsoleServer::Receive(Client& client) {
  char buffer[512];
  ssize_t n = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    Drop(client);
    return;
  }
  client.in.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  uint8_t type = 0;
  std::string payload;
  for (;;) {
    FrameReader::Result result = client.in.Next(kMaxClientPayload, type, payload);
    if (result == FrameReader::Result::kNeedMore) return;
    // A message this door cannot read ends that connection and nothing else.
    if (result == FrameReader::Result::kBad || !Handle(client, type, payload)) {
      Drop(client);
      return;
    }
    if (client.dead || client.closing) return;
  }
}

bool ConsoleServer::Handle(Client& client, uint8_t type, const std::string& payload) {
  switch (static_cast<ConsoleMessage>(type)) {
    case ConsoleMessage::kHello:
      if (client.role != Role::kNew || payload.size() < 2 || payload.size() > 3) return false;
      if (payload.size() == 3 && static_cast<uint8_t>(payload[2]) != kWantsRip) return false;
      Hello(client, payload);
      return true;
    case ConsoleMessage::kKey:
      if (&client != viewer_ || !IsPcKey(payload)) return false;
      keys_.push_back(payload);
      return true;
    case ConsoleMessage::kShellDone:
      if (&client != viewer_ || !inShell_ || !payload.empty()) return false;
      shellDone_ = true;
      return true;
    case ConsoleMessage::kBye:
      Drop(client);
      return true;
    default:
      return false;
  }
}

void ConsoleServer::Hello(Client& client, const std::string& payload) {
  auto version = static_cast<uint8_t>(payload[0]);
  auto purpose = static_cast<uint8_t>(payload[1]);
  if (version != kConsoleProtocolVersion) {
    client.closing = true;
    Queue(client, ConsoleMessage::kRefused,
          "node " + name_ + " runs another version of tallymo; attach with that one");
  } else if (purpose == kStatusPurpose) {
    client.role = Role::kLister;
    client.closing = true;
    Queue(client, ConsoleMessage::kStatus, StatusPayload());
  } else if (purpose != kAttachPurpose) {
    Drop(client);
  } else if (viewer_) {
    client.closing = true;
    Queue(client, ConsoleMessage::kRefused,
          "node " + name_ + " already has a viewer attached (process " +
              std::to_string(viewer_->pid) + ")");
  } else {
    client.role = Role::kViewer;
    client.wantsRip = payload.size() == 3;
    viewer_ = &client;
    Queue(client, ConsoleMessage::kWelcome, name_);
    SendCallerBytes(client, callerScreen_.Bytes());
    if (lastGrid_) SendCells(client);
  }
}

std::string ConsoleServer::StatusPayload() {
  NodeStatus status = status_ ? status_() : NodeStatus{};
  if (inShell_) status.where = "the sysop's shell";
  return EncodeStatus({name_, status.caller, std::to_string(status.minutesLeft), status.where});
}

void ConsoleServer::Publish(const ScreenGrid& grid) {
  if (!IsOpen()) return;
  lastGrid_ = grid;
  if (viewer_) SendCells(*viewer_);
  Sweep();
}

void ConsoleServer::PublishCallerBytes(std::string_view bytes) {
  if (!IsOpen() || bytes.empty()) return;
  callerScreen_.Add(bytes);
  if (viewer_) SendCallerBytes(*viewer_, bytes);
  Sweep();
}

// A picture may be larger than the cells' allowance: a screen's worth more may wait.
void ConsoleServer::SendCallerBytes(Client& viewer, std::string_view bytes) {
  constexpr size_t kPiece = 0xFFFF;
  for (size_t at = 0; viewer.wantsRip && at < bytes.size(); at += kPiece) {
    Queue(viewer, ConsoleMessage::kRip, bytes.substr(at, kPiece), kMaxPending + RipHistory::kBound);
  }
}

void ConsoleServer::SendCells(Client& viewer) {
  std::string cells = EncodeCells(viewer.sent ? &*viewer.sent : nullptr, *lastGrid_);
  viewer.sent = lastGrid_;
  if (!cells.empty()) Queue(viewer, ConsoleMessage::kCells, cells);
}

std::string ConsoleServer::NextKey() {
  if (keys_.empty()) return "";
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

void ConsoleServer::RunViewerShell() {
  if (!viewer_) return;
  inShell_ = true;
  shellDone_ = false;
  Queue(*viewer_, ConsoleMessage::kShell, "");
  Sweep();
  // A stop signal from the BBS ends the wait: a viewer that never says its shell is done
  // must not hold the node.
  while (viewer_ && !shellDone_ && !HangupSignalled()) Service(1000);
  inShell_ = false;
}

void ConsoleServer::Queue(Client& client, ConsoleMessage type, std::string_view payload,
                          size_t maxPending) {
  if (client.dead) return;
  std::string frame = Frame(type, payload);
  if (client.out.size() + frame.size() > maxPending) {
    Drop(client);  // it has stopped reading: the door does not wait for it
    return;
  }
  client.out += frame;
  Flush(client);
}

void ConsoleServer::Flush(Client& client) {
  while (!client.out.empty()) {
    ssize_t n = send(client.fd, client.out.data(), client.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      client.out.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      Drop(client);
      return;
    }
  }
  if (client.closing) Drop(client);
}

void ConsoleServer::Drop(Client& client) {
  if (client.dead) return;
  client.dead = true;
  close(client.fd);
  client.fd = -1;
  if (&client == viewer_) viewer_ = nullptr;  // keys it already sent are still taken
}

void ConsoleServer::Sweep() {
  double now = Clock();
  for (Client& client : clients_) {
    if (client.role == Role::kNew && now - client.acceptedAt >= kHelloSeconds) Drop(client);
  }
  clients_.remove_if([](const Client& client) { return client.dead; });
}
