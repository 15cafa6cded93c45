// tallymo: the picture poll door, started by the BBS for one caller.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/door_directory_rule.h"
#include "kernel/kernel.h"
#include "platform/console_viewer.h"
#include "platform/descriptors.h"
#include "platform/library_loader.h"
#include "platform/posix_platform.h"
#include "poll/ballot.h"
#include "poll/render_command.h"
#include "pollfiles/poll_files.h"
#include "tallymo_version.h"

namespace {

constexpr const char* kUsage =
    "Usage: tallymo <configuration file> [word ...]   (as the BBS runs the door)\n"
    "       tallymo LOCAL                             (a local test session)\n"
    "       tallymo --attach <node> | --nodes | --version | --help\n"
    "       tallymo --render FILE... [--png OUT]      (draw RIP files as a caller sees them)\n";
constexpr const char* kHelpWords =
    "\n"
    "Run in the door directory. Words after the configuration file:\n"
    "  LOCAL        a local test on this terminal: no drop file, no caller link\n"
    "  -D<path>     this run's drop file, in place of line 1 of the configuration file\n"
    "  -N<n>        the node number: the session's node over the drop file's, and the\n"
    "               number for a %NODE% marker in the drop-file path\n"
    "  -H<n>        the caller is on the inherited TCP socket descriptor n (telnet)\n"
    "  -C<port>     connect to <port> (or <host>:<port>, loopback by default), then as -H\n"
    "  -RAW         with -H, -C or a DOOR32.SYS socket: plain bytes, no telnet\n"
    "  -STDIO       the caller is on standard input and output (pty or pipe)\n"
    "  /FD          the serial port through the tty driver (fossil mode)\n"
    "  /<irq>       the serial port's interrupt line (accepted; no effect on Linux)\n"
    "  *%IRQ%       the same, from the environment variable IRQ\n"
    "With no link word the caller is on the drop file's serial port (/dev/ttyS<n-1>, or\n"
    "the device named by TALLYMO_COM<n>).\n"
    "\n"
    "  --attach <n> from the door directory: watch node n's session and take its sysop keys\n"
    "  --nodes      from the door directory: list the running nodes\n"
    "  --version    print the version and exit\n"
    "  --help, -h   print this text and exit\n";

int PrintVersion(const std::vector<std::string>&) {
  std::printf("tallymo %s\n", kTallymoVersion);
  return 0;
}

int PrintHelp(const std::vector<std::string>&) {
  std::fputs(kUsage, stdout);
  std::fputs(kHelpWords, stdout);
  return 0;
}

// A usage error: the words given cannot start anything.
int UsageError(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "tallymo: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

int Attach(const std::vector<std::string>& rest) {
  return AttachToNode(".", rest.empty() ? "" : rest[0]);
}

int Nodes(const std::vector<std::string>&) {
  return ListNodes(".", DoorDirectoryProblem("."));
}

int Render(const std::vector<std::string>& rest) {
  return RenderCommand(rest, *MakePosixPlatform());
}

// First words that answer here instead of starting the door. A BBS door line always begins
// with the configuration path, so none of them changes what a door line does.
struct FirstWord {
  std::string_view word;
  int (*run)(const std::vector<std::string>& rest);
};
constexpr FirstWord kFirstWords[] = {
    {"--version", PrintVersion}, {"--help", PrintHelp}, {"-h", PrintHelp},
    {"--attach", Attach},        {"--nodes", Nodes},    {"--render", Render},
};

// The answer to the first word when it is not a door's start: no words at all, a word of
// the table, or a "--" word the door does not know. Nothing: start the door.
std::optional<int> AnswerFirstWord(const std::vector<std::string>& words) {
  if (words.empty()) return UsageError("");
  for (const FirstWord& first : kFirstWords) {
    if (words[0] == first.word) return first.run({words.begin() + 1, words.end()});
  }
  if (words[0].rfind("--", 0) == 0) return UsageError("unknown word " + words[0]);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  InstallLibraryLoader();
  std::vector<std::string> words(argv + 1, argv + argc);
  if (std::optional<int> answered = AnswerFirstWord(words)) return *answered;
  SetCommandLine(words);
  // The local test draws on the sysop's terminal and reads its keys: without one it
  // would only sit and wait for the keyboard time-out.
  if (kernel.localCommand && !StandardIoIsTerminal()) {
    std::fputs("tallymo LOCAL needs a terminal\n", stderr);
    return 2;
  }
  auto os = MakePosixPlatform();
  SetPlatform(os.get());
  SetDoorDirectoryRule(DoorDirectoryProblem);
  int code = RunDoorProgram(RunPoll);
  os->RestoreTerminal();
  return code;
}
