// The door's side of the console socket: nodes/<node>.sock in the door directory, served
// from inside the door's own waits. One viewer at a time sees the console model and types
// on the local keyboard; listers get the node's status and go. Everything is non-blocking:
// a viewer that does not keep up is dropped, never waited for.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "console/console_protocol.h"
#include "console/rip_mirror.h"
#include "platform/platform.h"

class ConsoleServer {
 public:
  // Bytes queued for one client beyond which it counts as stuck and is dropped.
  static constexpr size_t kMaxPending = 64 * 1024;
  // A connection that has not said hello within this many seconds is closed.
  static constexpr double kHelloSeconds = 2;

  ConsoleServer() = default;
  ~ConsoleServer() { Close("the door has ended"); }
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  // Listens on <doorDir>/nodes/<node>.sock, or <node>-2.sock and on when a running door
  // holds that name. The name appears only once the socket listens. Returns "" or why no
  // socket could be made.
  std::string Open(const std::string& doorDir, const std::string& node,
                   std::function<NodeStatus()> status);
  bool IsOpen() const { return listenFd_ >= 0; }
  const std::string& Name() const { return name_; }  // "1", or "1-2" for a second holder
  const std::string& Path() const { return path_; }
  // Tells every client `reason`, closes and removes the socket, and the nodes/ folder when
  // a door made it and it is empty now (idempotent).
  void Close(const std::string& reason);

  // The descriptors to add to a poll, and what that poll said about them (the entries
  // from `first` on, as AddPollFds appended them).
  void AddPollFds(std::vector<pollfd>& fds) const;
  void OnPollResult(const std::vector<pollfd>& fds, size_t first);
  // The clock silent connections are timed on (monotonic seconds; tests give their own).
  void SetClock(double (*clock)()) { clock_ = clock; }
  // Handles what is ready, waiting at most `timeoutMs` for something.
  void Service(int timeoutMs);

  // Sends the viewer what changed since the last call; never waits. Not to be called
  // from inside the server's own handlers.
  void Publish(const ScreenGrid& grid);
  // Sends a viewer that draws the caller's RIP screen the bytes the caller was sent since
  // the last call, and keeps them for a viewer that comes later; never waits.
  void PublishCallerBytes(std::string_view bytes);
  bool KeyWaiting() const { return !keys_.empty(); }
  std::string NextKey();  // "" when none
  bool ViewerAttached() const { return viewer_ != nullptr; }
  // F5 from the viewer: its process runs the shell on its terminal. Returns when the
  // shell has ended or the viewer has gone.
  void RunViewerShell();

 private:
  enum class Role { kNew, kViewer, kLister };
  struct Client {
    int fd = -1;
    pid_t pid = 0;
    Role role = Role::kNew;
    FrameReader in;
    std::string out;
    std::optional<ScreenGrid> sent;  // what the viewer shows once `out` is read
    bool wantsRip = false;           // the viewer draws the caller's bytes itself
    bool closing = false;            // close as soon as `out` is sent
    bool dead = false;
    double acceptedAt = 0;
  };

  int listenFd_ = -1;
  std::string name_, path_;
  std::string dir_;  // the nodes/ folder the socket is in
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::function<NodeStatus()> status_;
  std::list<Client> clients_;
  Client* viewer_ = nullptr;
  std::deque<std::string> keys_;
  std::optional<ScreenGrid> lastGrid_;
  RipHistory callerScreen_;
  bool inShell_ = false, shellDone_ = false;
  double (*clock_)() = nullptr;  // nullptr: the monotonic clock

  std::string Bind(const std::string& dir, const std::string& node);
  void RemoveMadeFolder();
  void Accept();
  void Admit(int fd);
  void Refuse(int fd, const std::string& reason);
  void Receive(Client& client);
  bool Handle(Client& client, uint8_t type, const std::string& payload);
  void Hello(Client& client, const std::string& payload);
  void SendCells(Client& viewer);
  void SendCallerBytes(Client& viewer, std::string_view bytes);
  void Queue(Client& client, ConsoleMessage type, std::string_view payload,
             size_t maxPending = kMaxPending);
  void Flush(Client& client);
  void Drop(Client& client);
  void Sweep();
  void DropOldestSilent();
  double Clock() const;
  std::string StatusPayload();
};
