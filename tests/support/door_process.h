// Runs a real door program as a child process and plays its caller: a socket pair whose
// door end the child inherits as the -H<n> descriptor, or its standard input and output
// for -STDIO (pipes, or a terminal). Reads are bounded by deadlines; the child is never left
// behind. Also a scratch door directory holding a copy of the shipped door files and callers' drop
// files. Free of GoogleTest so the benchmarks share it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the caller reaches the door.
enum class CallerLink {
  kTelnetSocket,   // "-H<n>": telnet on the socket, the door doubles IAC
  kRawSocket,      // "-H<n> -RAW": plain bytes
  kStdio,          // "-STDIO": the door's standard input and output on pipes
  kStdioTerminal,  // "-STDIO" on a pseudo-terminal that is the door's controlling terminal
  kSysopTerminal,  // no link word: that pseudo-terminal is the sysop's (a local session)
};

struct DoorLaunch {
  std::string binary;
  std::string workDir;
  // Words of the command line before the link words (usually the configuration path).
  std::vector<std::string> args;
  CallerLink link = CallerLink::kTelnetSocket;
  int doorDescriptor = 5;  // n of -H<n>: deliberately not the next free descriptor
  // False: the link is set up but no link word is given (DOOR32.SYS names the link).
  bool linkWord = true;
  std::vector<std::pair<std::string, std::string>> setEnv;
  // The pseudo-terminal's size for the terminal links; 0 leaves it unset (0x0).
  int terminalRows = 0, terminalColumns = 0;
  // Socket links: > 0 cuts both ends' buffers to about this many bytes, so a caller who
  // stops reading fills them at once.
  int linkBufferBytes = 0;
  // The local console must stay headless: no variable may point it at a terminal.
  // The locale and TALLYMO_GRAPHICS too: the sysop's terminal shows text unless a test asks.
  std::vector<std::string> unsetEnv = {"TALLYMO_CONSOLE", "TALLYMO_GRAPHICS", "LANG", "LC_ALL",
                                       "LC_CTYPE"};
};

// One running door. Start it from a thread that outlives it: the child is killed when the
// thread that forked it ends (so a crashed test run leaves no door behind).
class DoorProcess {
 public:
  // Starts the program; throws std::runtime_error when it cannot be started.
  explicit DoorProcess(const DoorLaunch& launch);
  ~DoorProcess();  // kills and reaps the child when it still runs
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t Pid() const { return pid_; }
  CallerLink Link() const { return link_; }

  // Sends the caller's keys as typed; a 0xFF data byte is doubled on a telnet link.
  // Returns false when the door no longer takes input.
  bool Send(std::string_view keys);
  // Sends bytes exactly as given (telnet commands included).
  bool SendRaw(std::string_view bytes);
  // The caller drops: our end of the link is closed (end of input for -STDIO; the
  // terminal hangs up for a terminal link).
  void HangUp();
  // Terminal links (the caller's or the sysop's): the modes the terminal had before the door
  // started, and its modes now.
  const termios& StartModes() const { return startModes_; }
  bool TerminalModes(termios& modes) const;

  // From now on nothing more is read off the link: the caller has stopped reading.
  void StopReading() { reading_ = false; }

  // Everything the door has sent so far, telnet commands removed and IAC IAC undone.
  const std::string& Received() const { return received_; }
  // The bytes as they came off the link.
  const std::string& ReceivedRaw() const { return raw_; }
  // The part of Received() after the read mark.
  std::string_view Unread() const { return std::string_view(received_).substr(mark_); }
  // Moves the read mark to the end of what has arrived.
  void Consume() { mark_ = received_.size(); }
  // What the door wrote to its standard error.
  const std::string& ErrorOutput() const { return stderr_; }

  // Reads until `done(Unread())` holds; false when the deadline passes or the link
  // closes first. Does not move the mark.
  bool WaitUntil(const std::function<bool(std::string_view)>& done, double seconds);
  // Reads until `pattern` shows after the mark, then moves the mark past it.
  bool WaitFor(std::string_view pattern, double seconds);
  // Waits for at least one new byte off the link (telnet commands count); false at the
  // deadline or when the link closed.
  bool ReadSome(double seconds);

  // Waits for the child to end, reading what it still sends. The exit code, 128 + the
  // signal number when a signal ended it, or nothing when the deadline passed.
  std::optional<int> WaitExit(double seconds);
  bool Exited() const { return exitCode_.has_value(); }
  // Ends the child at once (SIGKILL) and reaps it.
  void Kill();

 private:
  void Spawn(const DoorLaunch& launch);
  // One poll over the link, stderr and the child; false when nothing can arrive any more.
  bool Pump(int timeoutMs);
  void Take(int fd, std::string& into);
  void Decode(std::string_view bytes);
  void Reap(bool block);
  void CloseAll();

  CallerLink link_;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int callerFd_ = -1;  // socket: both directions; stdio: our read end of its stdout
  int inputFd_ = -1;   // stdio only: our write end of its stdin
  int stderrFd_ = -1;
  bool linkEnded_ = false;  // the door closed its end of a socket
  bool reading_ = true;
  std::string raw_, received_, stderr_;
  size_t mark_ = 0;
  int telnetState_ = 0;
  std::optional<int> exitCode_;
  termios startModes_{};
};

// A scratch door directory under /tmp with a copy of the shipped door files. Its path
// holds only lower-case letters, digits and dashes, so a path the door upper-cases still
// resolves to it and nothing else.
class DoorDirectory {
 public:
  // Copies the regular files of `shippedDoorDir` (the repository's door/ folder).
  explicit DoorDirectory(const std::string& shippedDoorDir);
  ~DoorDirectory();  // removes the directory and everything in it
  DoorDirectory(const DoorDirectory&) = delete;
  DoorDirectory& operator=(const DoorDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  bool Exists(const std::string& name) const;
  // Waits up to `seconds` for the node's console socket (nodes/<node>.sock): a door places
  // it once its first screen has left, listening already, so a viewer started after this
  // connects at its first try. False when it never came.
  bool WaitForNodeSocket(const std::string& node = "1", double seconds = 10) const;
  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  void Remove(const std::string& name) const;

 private:
  std::string path_;
};

// The caller a drop file describes.
struct Caller {
  std::string name = "John Q Public";
  int minutesLeft = 60;
  int node = 1;
  std::string logonTime = "08:30";  // hh:mm of DOOR.SYS line 44; empty: now
  // Where the caller's DOOR.SYS and configuration file go, relative to the door
  // directory ("" = the door directory itself, "node7" = a node's own folder).
  std::string nodeDir;
};

// The 52 lines of a DOOR.SYS for `caller` on COM1 at 38400, RIP graphics. Every value is
// in the form the door writes it back, so a write-back differs only where the run changed
// something.
std::vector<std::string> DoorSysLines(const Caller& caller);
// Lines joined, each ended by CR LF.
std::string CrLfText(const std::vector<std::string>& lines);
// Splits a text file at CR LF or bare LF; `allCrLf` tells whether every line ended in CR LF.
std::vector<std::string> SplitLines(std::string_view text, bool* allCrLf = nullptr);
std::string Trim(std::string_view text);
std::string Upper(std::string_view text);

// Writes the caller's DOOR.SYS and a door configuration file naming it by its absolute
// path; returns the configuration file's absolute path (the door's first word).
std::string AddCaller(const DoorDirectory& dir, const Caller& caller);
// The absolute path of the caller's DOOR.SYS.
std::string DoorSysPath(const DoorDirectory& dir, const Caller& caller);

// Launch settings for a door in `dir` with configuration file `configPath`.
DoorLaunch DoorLaunchFor(const std::string& binary, const DoorDirectory& dir,
                         const std::string& configPath, CallerLink link);
