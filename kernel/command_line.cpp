// The door's command line: the configuration path, the LOCAL test word, the serial
// options of the old DOS form (/FD, /n, *%IRQ%), the link words of this host
// (-H<n>, -RAW, -STDIO) and the words that name this run's drop file (-D<path>, -N<n>).
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dropfile/dropfile.h"
#include "kernel/kernel.h"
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

// -H<n> names an inherited socket, -RAW makes it plain bytes, -STDIO uses standard input
// and output. When both -H and -STDIO are given, the last one wins.
LinkChoice LinkFromWords() {
  LinkChoice choice;
  bool raw = false;
  for (size_t i = 1; i < kernel.commandWords.size(); ++i) {
    std::string word = UpperCase(kernel.commandWords[i]);
    if (word == "-RAW") {
      raw = true;
    } else if (word == "-STDIO") {
      choice = LinkChoice{LinkKind::kStdio, -1};
    } else if (word.compare(0, 2, "-H") == 0 && word.size() <= 11 && IsDigits(word.substr(2))) {
      // At most nine digits, so the number always fits.
      choice = LinkChoice{LinkKind::kTelnetSocket, std::stoi(word.substr(2))};
    }
  }
  if (raw && choice.kind == LinkKind::kTelnetSocket) choice.kind = LinkKind::kRawSocket;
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
  if (options.find("/FD") != std::string::npos) kernel.fossilMode = 1;
  kernel.linkChoice = LinkFromWords();
  DropFileWordsFromLine();
}
