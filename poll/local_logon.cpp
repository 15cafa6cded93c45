// The logon prompt of a local test session: a line typed on the sysop's keyboard, taken
// the way a DOS line input takes one answer.
#include "poll/local_logon.h"

#include "base/text.h"
#include "platform/platform.h"

namespace {

// One line from the local keyboard, echoed on the local screen; Enter ends it.
std::string ReadLocalLine() {
  ConsoleScreen& screen = Os().Screen();
  std::string text;
  for (;;) {
    std::string key = Os().ReadLocalKey();
    // With no keyboard to type on, the answer is what was typed; waiting would never end.
    if (key.empty() && !Os().HasLocalKeyboard()) break;
    if (key.empty()) {
      Os().WaitForInput();
      continue;
    }
    if (key.size() != 1) continue;  // an extended key (NUL + scan code) is not text
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == '\r') break;
    if (c == '\b') {
      if (!text.empty()) {
        text.pop_back();
        screen.Write("\b \b");
      }
      continue;
    }
    if (c < ' ' || c == 127) continue;
    text += key;
    screen.Write(key);
  }
  screen.Write("\r\n");
  return text;
}

}  // namespace

std::optional<std::string> ParseLogonAnswer(const std::string& typed) {
  std::string text = Trim(typed);
  bool whollyQuoted =
      text.size() >= 2 && text.front() == '"' && text.find('"', 1) == text.size() - 1;
  if (whollyQuoted) return text.substr(1, text.size() - 2);
  bool inQuotes = false;
  for (char c : text) {
    if (c == '"') inQuotes = !inQuotes;
    if (c == ',' && !inQuotes) return std::nullopt;  // a second answer where one is asked
  }
  return text;
}

std::string ReadLocalLogonName() {
  for (;;) {
    Os().Screen().Write("Logon Name (Real Name): ");
    std::optional<std::string> answer = ParseLogonAnswer(ReadLocalLine());
    if (answer) return *answer;
    Os().Screen().Write("Redo from start\r\n");
  }
}
