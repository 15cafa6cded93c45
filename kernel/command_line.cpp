// The door's command line: the configuration path, the LOCAL test word, the serial
// options of the old DOS form (/FD, /n, *%IRQ%), the link words of this host
// (-H<n>, -C<port>, -RAW, -STDIO) and the words that name this run's drop file (-D<path>, -N<n>).
#include "kernel/command_line.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "dropfile/dropfile.h"
#include "dropfile/error_log.h"
#include "kernel/kernel_state.h"
#include "platform/platform.h"

namespace {

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

// The words after the configuration path that may carry the old "/" and "*" items, upper
// cased and joined by one blank. Only the configuration path is excluded: on this host a
// path like /usr/local/doors/tallymo.cfg must not read as LOCAL or /FD. Words starting
// with "-" are this host's link words and never "/" items.
std::string OptionText() {
  std::string text;
  for (size_t i = 1; i < kernel.commandWords.size(); ++i) {
    const std::string& word = kernel.commandWords[i];
    if (!word.empty() && word[0] == '-') continue;
    if (!text.empty()) text += ' ';
    text += UpperCase(word);
  }
  return text;
}

int16_t InterruptFromOptions(const std::string& options) {
  if (options.find("%IRQ%") != std::string::npos) {
    return NumberField16(Os().GetEnv("IRQ").value_or(""));
  }
  // With only "*" given there is no "/": the first two characters are read instead.
  size_t slash = options.find('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return NumberField16(options.substr(std::min(start, options.size()), 2));
}

// Where -C<port> or -C<host>:<port> tells the door to connect; loopback when no host is
// given. A port that is no number from 1 to 65535 stays 0 and cannot be reached.
struct ConnectTarget {
  std::string word;  // as given, for the diagnostic
  std::string host = "127.0.0.1";
  int port = 0;
};

ConnectTarget TargetFromWord(const std::string& word) {
  ConnectTarget target{word};
  std::string rest = word.substr(2);
  size_t colon = rest.rfind(':');
  std::string port = colon == std::string::npos ? rest : rest.substr(colon + 1);
  if (colon != std::string::npos) {
    std::string host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);  // [::1]:2000
    }
    if (!host.empty()) target.host = host;
  }
  if (IsDigits(port) && port.size() <= 5 && std::stoi(port) >= 1 && std::stoi(port) <= 65535) {
    target.port = std::stoi(port);
  }
  return target;
}

// -H<n> names an inherited socket, -C a host to connect to, -RAW makes the socket plain
// bytes, -STDIO uses standard input and output. Of several link words the last one wins.
LinkChoice LinkFromWords(std::optional<ConnectTarget>& connect) {
  LinkChoice choice;
  kernel.rawWord = false;
  for (size_t i = 1; i < kernel.commandWords.size(); ++i) {
    std::string word = UpperCase(kernel.commandWords[i]);
    if (word == "-RAW") {
      kernel.rawWord = true;
    } else if (word == "-STDIO") {
      choice = LinkChoice{LinkKind::kStdio, -1};
      connect.reset();
    } else if (word.compare(0, 2, "-H") == 0 && word.size() <= 11 && IsDigits(word.substr(2))) {
      // At most nine digits, so the number always fits.
      choice = LinkChoice{LinkKind::kTelnetSocket, std::stoi(word.substr(2))};
      connect.reset();
    } else if (word.compare(0, 2, "-C") == 0 && word.size() > 2) {
      choice = LinkChoice{LinkKind::kTelnetSocket, -1};
      connect = TargetFromWord(kernel.commandWords[i]);
    }
  }
  if (kernel.rawWord && choice.kind == LinkKind::kTelnetSocket) choice.kind = LinkKind::kRawSocket;
  return choice;
}

// -D<path> keeps its own letter case; -N<n> takes digits only (at most nine, like -H).
// A later word of the same kind wins; an empty -D or a -N that is no number is ignored.
void DropFileWordsFromLine() {
  kernel.dropFileArgument.clear();
  kernel.nodeArgument.clear();
  for (size_t i = 1; i < kernel.commandWords.size(); ++i) {
    const std::string& word = kernel.commandWords[i];
    std::string head = UpperCase(word.substr(0, 2));
    std::string rest = word.size() > 2 ? word.substr(2) : "";
    if (head == "-D" && !rest.empty()) kernel.dropFileArgument = rest;
    if (head == "-N" && rest.size() <= 9 && IsDigits(rest)) kernel.nodeArgument = rest;
  }
}

// The host waits for the door to call; without the connection there is no caller, so
// the run ends before anything is shown or read.
int ConnectToHost(const ConnectTarget& target) {
  std::string why = "not a port from 1 to 65535";
  int socket = target.port == 0 ? -1 : Os().ConnectToHost(target.host, target.port, why);
  if (socket >= 0) return socket;
  SysopDiagnostic("caller link " + target.word + ": cannot connect to " + target.host + ":" +
                  std::to_string(target.port) + ": " + why);
  throw DoorExit{};
}

}  // namespace

void SetCommandLine(const std::vector<std::string>& words) {
  kernel.commandWords = words;
  kernel.commandLine.clear();
  kernel.localCommand = false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) kernel.commandLine += ' ';
    kernel.commandLine += words[i];
    if (UpperCase(words[i]) == "LOCAL") kernel.localCommand = true;
  }
  kernel.configPath = words.empty() ? "" : words[0];
}

void ApplyCommandLineOptions() {
  std::string options = OptionText();
  if (options.find_first_of("/*") != std::string::npos) {
    kernel.comIrq = InterruptFromOptions(options);
  }
  if (options.find("/FD") != std::string::npos) kernel.fossilMode = true;
  std::optional<ConnectTarget> connect;
  kernel.linkChoice = LinkFromWords(connect);
  DropFileWordsFromLine();
  if (connect && !kernel.localCommand) kernel.linkChoice.descriptor = ConnectToHost(*connect);
}
