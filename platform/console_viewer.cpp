/*
 * Talks to a running door over its Unix socket, either as an attached viewer or to ask each node
 * for its status. Both uses open with a hello frame and wait a limited time for the answer. After
 * a welcome, the frame reader moves into a Viewer, whose loop sends local keys to the door and
 * turns the door's frames into screen updates until a step says to stop. That step picks the
 * closing message and the exit code. A listing gathers socket names, asks them one after another
 * and prints the sorted rows.
 */
#include "platform/console_viewer.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console_protocol.h"
#include "platform/local_terminal.h"
#include "platform/process_signals.h"
#include "platform/terminal_graphics.h"

namespace {

constexpr char kDetachKey = 0x1D;  // Ctrl-]
constexpr size_t kMaxDoorPayload = 0xFFFF;
// Covers the whole wait for the first answer. A listing asks nodes in turn, so each silent one can
// hold it up for five seconds.
constexpr int kAnswerMs = 5000;

// The name becomes part of a path, so only digits and dashes pass: "1-2" is accepted, while "../1"
// and "-2" are not. The listing uses the same test, so whatever it shows can also be attached to.
bool ValidNodeName(const std::string& node) {
  if (node.empty() || node.size() > 16 || node.front() == '-') return false;
  return node.find_first_not_of("0123456789-") == std::string::npos;
}

std::string SocketPath(const std::string& doorDir, const std::string& node) {
  return doorDir + "/nodes/" + node + ".sock";
}

// A connected socket, or -1 with `problem` saying why not and `error` its errno.
int Connect(const std::string& path, std::string& problem, int& error) {
  error = 0;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, because the terminating NUL must fit. `error` stays 0 here, which
  // makes AskStatus keep the node as a row showing the problem instead of leaving it out.
  if (path.size() >= sizeof address.sun_path) {
    problem = "path too long";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Saved at once, since the later calls, close() among them, may change errno.
    error = errno;
    problem = std::strerror(error);
    if (error == ENOENT) problem = "no such node is running here";
    if (error == ECONNREFUSED) problem = "the door that made it has gone";
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Sends the whole frame, however many pieces send() takes it in; the socket is a blocking one, so
// this can wait for the door to read. MSG_NOSIGNAL turns a vanished door into a false return where
// SIGPIPE would otherwise end the process.
bool SendFrame(int fd, ConsoleMessage type, std::string_view payload = {}) {
  std::string frame = Frame(type, payload);
  std::string_view rest = frame;
  while (!rest.empty()) {
    ssize_t n = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string Hello(uint8_t purpose) {
  return std::string{static_cast<char>(kConsoleProtocolVersion), static_cast<char>(purpose)};
}

// A viewer draws the caller's RIP screen itself unless the sysop turned pictures off.
std::string AttachHello() {
  std::string hello = Hello(kAttachPurpose);
  if (EnvironmentGraphicsSetting() != TerminalGraphics::kOff) hello += static_cast<char>(kWantsRip);
  return hello;
}

// Reads what is waiting into `reader`; false at the end of the connection.
bool ReadInto(int fd, FrameReader& reader) {
  char buffer[16384];
  ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  // An interrupted or empty read leaves the connection standing; a return of 0 is the door closing
  // its end.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  return true;
}

// The next frame within `timeoutMs`; false when none came or it could not be read.
bool AwaitFrame(int fd, FrameReader& reader, int timeoutMs, uint8_t& type, std::string& payload) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // The reader is asked before the socket, because one read may have brought several frames, and
    // polling first could wait for bytes that are already here.
    FrameReader::Result result = reader.Next(kMaxDoorPayload, type, payload);
    if (result != FrameReader::Result::kNeedMore) return result == FrameReader::Result::kFrame;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still adds up: from 10.9 s to 12.1 s gives 2000 -
    // 800 = 1200 ms. With a limit of 5000 the next poll then gets 3800, so a frame arriving in
    // dribbles does not extend the wait.
    long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    pollfd ready{fd, POLLIN, 0};
    if (spent >= timeoutMs || poll(&ready, 1, static_cast<int>(timeoutMs - spent)) <= 0) {
      return false;
    }
    if (!ReadInto(fd, reader)) return false;
  }
}

void Say(const std::string& line) {
  std::string text = "tallymo: " + line + "\r\n";
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
}

class Viewer;
Viewer* activeViewer = nullptr;  // what the exit handler restores

// Owns the connected descriptor and closes it when destroyed. It registers itself in
// `activeViewer` for the exit handler, so only one may exist at a time.
class Viewer {
 public:
  Viewer(int fd, std::string node) : fd_(fd), node_(std::move(node)) { activeViewer = this; }
  ~Viewer() {
    terminal_.Restore();
    close(fd_);
    activeViewer = nullptr;
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  int Run(FrameReader& reader);
  void Restore() { terminal_.Restore(); }

 private:
  // kGoOn keeps the loop in Run turning; every other value ends it and is handed to Finish.
  enum class Step { kGoOn, kDetach, kEnded, kLost, kBroken };
  int fd_;
  std::string node_;
  ConsoleScreen screen_;
  // Holds on to `screen_`, so it has to be declared after it: members are built in this order and
  // destroyed in reverse.
  LocalTerminal terminal_{screen_};
  ScreenGrid grid_;
  FrameReader reader_;
  std::string endReason_;

  Step Keys();
  Step Frames();
  Step OnFrame(uint8_t type, const std::string& payload);
  void ShowGrid();
  void ShowHint();
  void RunShell();
  int Finish(Step step);
};

int Viewer::Run(FrameReader& reader) {
  // The read that brought the welcome may also have brought later frames, whole or in part.
  // Starting with an empty reader would lose them and put the stream out of step.
  reader_ = std::move(reader);
  grid_ = screen_.Grid();
  if (!terminal_.AttachStandardIo()) {
    Say("--attach needs a terminal");
    return 1;
  }
  ShowHint();
  Step step = Frames();  // anything that came with the welcome
  while (step == Step::kGoOn) {
    pollfd fds[2] = {{terminal_.KeyboardFd(), POLLIN, 0}, {fd_, POLLIN, 0}};
    int escape = terminal_.EscapeDeadlineMs(), notice = terminal_.NoticeDeadlineMs();
    // Picks the nearer deadline, where a negative value means none: 50 and 3000 give 50, -1 and
    // 3000 give 3000, and -1 twice gives -1, which waits without limit.
    int due = escape < 0 || (notice >= 0 && notice < escape) ? notice : escape;
    // 1500 ms becomes 1 s and 500000000 ns. For a negative `due` the value is meaningless, and
    // ppoll gets a null pointer instead.
    timespec wait{due / 1000, (due % 1000) * 1000000L};
    int ready = ppoll(fds, 2, due < 0 ? nullptr : &wait, nullptr);
    if (ready == 0 && notice == due) terminal_.Render();  // the notice's time is up
    if (HangupSignalled()) return Finish(Step::kDetach);
    if (ready > 0 && fds[0].revents) terminal_.OnKeyboardReady(fds[0].revents);
    if (!terminal_.Attached()) return Finish(Step::kDetach);  // our terminal went away
    // Runs on every turn, even when the keyboard had nothing to read, and ahead of the door's
    // frames, so a detach wins over output that arrived in the same turn.
    step = Keys();
    if (step == Step::kGoOn && ready > 0 && fds[1].revents) {
      step = ReadInto(fd_, reader_) ? Frames() : Step::kLost;
    }
  }
  return Finish(step);
}

// Forwards the waiting keys in order. The detach key stops at once, leaving keys typed after it
// unsent, and keys that IsPcKey rejects are dropped without ending the session.
Viewer::Step Viewer::Keys() {
  while (terminal_.KeyWaiting()) {
    std::string key = terminal_.NextKey();
    if (key.size() == 1 && key[0] == kDetachKey) return Step::kDetach;
    if (IsPcKey(key) && !SendFrame(fd_, ConsoleMessage::kKey, key)) return Step::kLost;
  }
  return Step::kGoOn;
}

// Works through each complete frame in the reader; a partial one stays there for the next read. A
// step other than kGoOn returns immediately, leaving later frames unhandled.
Viewer::Step Viewer::Frames() {
  uint8_t type = 0;
  std::string payload;
  for (;;) {
    FrameReader::Result result = reader_.Next(kMaxDoorPayload, type, payload);
    // The picture is drawn once for all that came in one read: one answer of the door's.
    if (result == FrameReader::Result::kNeedMore) {
      terminal_.DrawPicture();
      return Step::kGoOn;
    }
    if (result == FrameReader::Result::kBad) return Step::kBroken;
    Step step = OnFrame(type, payload);
    if (step != Step::kGoOn) return step;
  }
}

Viewer::Step Viewer::OnFrame(uint8_t type, const std::string& payload) {
  switch (static_cast<ConsoleMessage>(type)) {
    case ConsoleMessage::kCells:
      if (!ApplyCells(payload, grid_)) return Step::kBroken;
      ShowGrid();
      return Step::kGoOn;
    case ConsoleMessage::kRip:
      terminal_.FeedCallerScreen(payload);
      return Step::kGoOn;
    case ConsoleMessage::kShell:
      RunShell();
      // Sent only once the shell has returned, because the door waits for the shell's end in
      // RunViewerShell. No keys or frames are handled here in the meantime.
      return SendFrame(fd_, ConsoleMessage::kShellDone) ? Step::kGoOn : Step::kLost;
    case ConsoleMessage::kEnded:
    case ConsoleMessage::kRefused:
      endReason_ = payload;
      return Step::kEnded;
    // Covers message types a viewer has no use for after attaching, a second welcome included.
    default:
      return Step::kBroken;
  }
}

// The door's cells go onto our copy of its screen, which the terminal then shows.
void Viewer::ShowGrid() {
  // Rows and columns count from 1. The whole grid is copied, whichever cells the frame changed.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& cell = grid_.At(row, column);
      screen_.PutCell(row, column, cell.character, cell.attribute);
    }
  }
  screen_.MoveCursor(grid_.cursorRow, grid_.cursorColumn);
  screen_.ShowCursor(grid_.cursorVisible);
  terminal_.Render();
}

// Below the door's 25 rows on a terminal tall and wide enough to hold it; on an 80x25
// one it stands on the last row for a few seconds. A smaller terminal's own notice (its
// hidden rows or columns) is shown there instead.
void Viewer::ShowHint() {
  std::string text = " node " + node_ + " attached: Ctrl-] detaches ";
  bool fullSize = terminal_.Rows() >= kScreenRows && terminal_.Columns() >= kScreenColumns;
  if (terminal_.Rows() == kScreenRows && fullSize) {
    terminal_.ShowNotice(text);
    terminal_.Render();
  }
  // Row 26 must exist and the text must fit on it. For node 1 the text is 34 characters, so 40
  // rows by 34 columns shows it and 33 columns does not.
  if (terminal_.Rows() <= kScreenRows || terminal_.Columns() < static_cast<int>(text.size())) {
    return;
  }
  // Saves the cursor, writes in reverse video on row 26, then resets the colours and restores the
  // cursor. The literals are split after \x1b because a hex escape would take the following 7 or 8
  // as another digit.
  std::string hint =
      "\x1b"
      "7\x1b[26;1H\x1b[0;7m" +
      text +
      "\x1b[0m\x1b"
      "8";
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, hint.data(), hint.size());
}

void Viewer::RunShell() {
  const char* shell = std::getenv("SHELL");
  terminal_.RunShell(shell && *shell ? shell : "/bin/sh");
  // The shell may have written over the hint's row, so it is drawn again.
  ShowHint();
}

// The goodbye goes out while the descriptor is still open, and its result is ignored since the
// viewer leaves either way. The terminal is restored before the message so that the text lands on
// the sysop's own screen.
int Viewer::Finish(Step step) {
  if (step == Step::kDetach) SendFrame(fd_, ConsoleMessage::kBye);
  terminal_.Restore();
  switch (step) {
    case Step::kDetach:
      Say("detached from node " + node_ + "; the session goes on");
      return 0;
    case Step::kEnded:
      Say(TerminalSafe(endReason_));
      return 0;
    case Step::kLost:
      Say("the connection to node " + node_ + " was lost");
      return 1;
    default:
      Say("node " + node_ + " sent something this viewer cannot read");
      return 1;
  }
}

void RestoreViewerAtExit() {
  // The handler is installed before the Viewer is built, so it may run with none registered.
  if (activeViewer) activeViewer->Restore();
}

struct NodeRow {
  std::string socketName;
  NodeStatusText status;
};

// Node names in the order a sysop counts them: 2 before 10, 1 before 1-2.
bool NodeOrder(const NodeRow& a, const NodeRow& b) {
  // "1" becomes (1, 1), "1-2" becomes (1, 2) and "10" becomes (10, 1). Names with equal keys, such
  // as "1" and "1-1", are then ordered by their text, which keeps the sort well defined.
  auto key = [](const std::string& name) {
    size_t dash = name.find('-');
    long node = std::atol(name.c_str());
    long holder = dash == std::string::npos ? 1 : std::atol(name.c_str() + dash + 1);
    return std::make_pair(node, holder);
  };
  auto ka = key(a.socketName), kb = key(b.socketName);
  return ka != kb ? ka < kb : a.socketName < b.socketName;
}

// The node sockets' names; "" in `problem`, or why the list cannot be had. A door
// directory without nodes/ has no node running (the folder goes with its last door);
// `notDoor` says why doorDir is no door directory ("" when it is one).
std::vector<std::string> SocketNames(const std::string& doorDir, const std::string& notDoor,
                                     std::string& problem) {
  std::vector<std::string> names;
  DIR* dir = opendir((doorDir + "/nodes").c_str());
  if (!dir && errno == ENOENT) {
    problem = notDoor;
    return names;
  }
  if (!dir) {
    problem = "cannot read nodes/: ";
    problem += errno == EACCES ? "permission denied" : std::strerror(errno);
    return names;
  }
  const std::string suffix = ".sock";
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // A bare ".sock" is skipped because nothing would be left as a name; "12.sock" gives "12".
    if (name.size() <= suffix.size() || name.compare(name.size() - 5, 5, suffix) != 0) continue;
    name.resize(name.size() - suffix.size());
    if (ValidNodeName(name)) names.push_back(name);
  }
  closedir(dir);
  return names;
}

// One node's status; false when no door answers there (a socket left by a crash).
bool AskStatus(const std::string& doorDir, const std::string& name, NodeRow& row) {
  row.socketName = name;
  row.status = {name, "", "", ""};
  std::string problem;
  int error = 0;
  int fd = Connect(SocketPath(doorDir, name), problem, error);
  if (fd < 0) {
    // Just these two errors mean that no door is there. Others, such as a denied permission, keep
    // the node in the list with the reason in its `where` column.
    if (error == ECONNREFUSED || error == ENOENT) return false;
    row.status.where = "(" + problem + ")";
    return true;
  }
  FrameReader reader;
  uint8_t type = 0;
  std::string payload;
  if (!SendFrame(fd, ConsoleMessage::kHello, Hello(kStatusPurpose)) ||
      !AwaitFrame(fd, reader, kAnswerMs, type, payload)) {
    row.status.where = "(not answering)";
  } else if (type == static_cast<uint8_t>(ConsoleMessage::kStatus)) {
    if (!DecodeStatus(payload, row.status)) row.status.where = "(unreadable status)";
  } else {
    // A different answer, such as a refusal, is shown as the door worded it; ListNodes passes it
    // through TerminalSafe when printing.
    row.status.where = "(" + payload + ")";
  }
  close(fd);
  return true;
}

}  // namespace

int AttachToNode(const std::string& doorDir, const std::string& node) {
  if (!ValidNodeName(node)) {
    std::fprintf(stderr, "usage: tallymo --attach <node>   (a node number, as --nodes lists)\n");
    return 2;
  }
  // Checked before connecting, so a call without a terminal never takes the node's single viewer
  // place.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tallymo: --attach needs a terminal\n");
    return 1;
  }
  std::string problem;
  int error = 0;
  int fd = Connect(SocketPath(doorDir, node), problem, error);
  if (fd < 0) {
    std::fprintf(stderr, "tallymo: cannot attach to node %s: %s\n", node.c_str(), problem.c_str());
    return 1;
  }
  FrameReader reader;
  uint8_t type = 0;
  std::string payload;
  if (!SendFrame(fd, ConsoleMessage::kHello, AttachHello()) ||
      !AwaitFrame(fd, reader, kAnswerMs, type, payload) ||
      type != static_cast<uint8_t>(ConsoleMessage::kWelcome)) {
    // `type` is still 0 when no frame came, so silence and an unexpected frame both report that
    // the door does not answer, and only a refusal shows the door's own reason.
    bool refused = type == static_cast<uint8_t>(ConsoleMessage::kRefused);
    std::string why = refused ? TerminalSafe(payload) : "the door does not answer";
    std::fprintf(stderr, "tallymo: cannot attach to node %s: %s\n", node.c_str(), why.c_str());
    close(fd);
    return 1;
  }
  Say("attached to node " + node + "; Ctrl-] detaches");
  InstallProcessSignals(RestoreViewerAtExit);
  Viewer viewer(fd, node);
  return viewer.Run(reader);
}

int ListNodes(const std::string& doorDir, const std::string& notDoor) {
  std::vector<NodeRow> rows;
  std::string problem;
  std::vector<std::string> names = SocketNames(doorDir, notDoor, problem);
  if (!problem.empty()) {
    std::fprintf(stderr, "tallymo: %s\n", problem.c_str());
    return 1;
  }
  for (const std::string& name : names) {
    NodeRow row;
    if (AskStatus(doorDir, name, row)) rows.push_back(row);
  }
  if (rows.empty()) {
    std::printf("No node is running in this door directory.\n");
    return 0;
  }
  std::sort(rows.begin(), rows.end(), NodeOrder);
  std::printf("%-6s %-28s %5s  %s\n", "node", "caller", "left", "where");
  for (const NodeRow& row : rows) {
    const NodeStatusText& s = row.status;
    std::printf("%-6s %-28s %5s  %s\n", TerminalSafe(row.socketName).c_str(),
                TerminalSafe(s.caller).c_str(), TerminalSafe(s.minutesLeft).c_str(),
                TerminalSafe(s.where).c_str());
  }
  return 0;
}
