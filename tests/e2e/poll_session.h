// What a caller of the picture poll sees on the wire, worked out from the files of a door
// directory, and a crowd of callers voting at once. Shared by the end-to-end tests and the
// benchmarks; free of GoogleTest.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_process.h"

constexpr const char* kRipQuestion = "The Tallymo requires a RIP capable communications";

// Bytes for diagnostics: control bytes as \xNN, only the last `keep` bytes.
inline std::string Printable(std::string_view bytes, size_t keep = 400) {
  if (bytes.size() > keep) bytes = bytes.substr(bytes.size() - keep);
  std::string text;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      text += hex;
    }
  }
  return text;
}

// The bytes a screen file reaches the caller as when the door shows it line by line: each
// line followed by NUL, CR, LF; a file with cursor-movement sequences goes as one block of
// its lines joined, followed by one NUL. Only the first page (21 lines) is returned.
inline std::string ScreenWire(std::string_view fileBytes) {
  std::vector<std::string> lines = SplitLines(fileBytes);
  bool animated = false;
  for (const auto& line : lines) {
    std::string upper = Upper(line);
    for (const char* move : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S"}) {
      animated = animated || upper.find(move) != upper.npos;
    }
  }
  std::string wire;
  if (animated) {
    for (const auto& line : lines) wire += line;
    return wire + std::string(1, '\0');
  }
  for (size_t i = 0; i < lines.size() && i < 21; ++i) wire += lines[i] + std::string("\0\r\n", 3);
  return wire;
}

// Every text the door printed at (row, column), in order: what follows the cursor
// placement ESC [ row ; column f, colour sequences skipped, up to the next control byte.
inline std::vector<std::string> TextsAt(std::string_view stream, int row, int column) {
  std::string place = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f";
  std::vector<std::string> texts;
  for (size_t at = stream.find(place); at != stream.npos; at = stream.find(place, at + 1)) {
    size_t i = at + place.size();
    std::string text;
    while (i < stream.size()) {
      if (stream[i] == '\x1b' && i + 1 < stream.size() && stream[i + 1] == '[') {
        size_t end = stream.find_first_not_of("0123456789;", i + 2);
        if (end != stream.npos && stream[end] == 'm') {
          i = end + 1;
          continue;
        }
      }
      if (static_cast<unsigned char>(stream[i]) < 32) break;
      text += stream[i++];
    }
    texts.push_back(text);
  }
  return texts;
}

// The poll's files in a door directory.
struct PollFiles {
  int pictureCount = 0;
  std::vector<std::string> descriptions, fileNames;  // trimmed, ten each
  std::map<std::string, std::string> raw;            // every file read, by name

  static PollFiles Load(const DoorDirectory& dir) {
    PollFiles files;
    std::vector<std::string> cfg = SplitLines(dir.Read("sysop.cfg"));
    cfg.resize(21);
    files.pictureCount = std::atoi(Trim(cfg[0]).c_str());
    for (int n = 1; n <= 10; ++n) {
      files.descriptions.push_back(Trim(cfg[n].substr(0, 40)));
      files.fileNames.push_back(Trim(cfg[n + 10].substr(0, 12)));
    }
    for (const char* screen : {"vote1.rip", "vote2.rip", "vote4.rip", "vote5.rip", "vote6.rip",
                               "vote7.rip", "vote9.rip"}) {
      files.raw[screen] = dir.Read(screen);
    }
    for (int n = 0; n < files.pictureCount && n < 10; ++n) {
      files.raw[files.fileNames[n]] = dir.Read(files.fileNames[n]);
    }
    return files;
  }
  std::string Wire(const std::string& screen) const { return ScreenWire(raw.at(screen)); }
  // The menu's line for picture n, as the caller must see it.
  std::string MenuLine(int n) const { return std::to_string(n) + ".] " + descriptions[n - 1]; }
};

// "" when `stream` holds a whole menu drawn after vote2.rip with these tallies; otherwise
// what is missing.
inline std::string MenuProblem(std::string_view stream, const PollFiles& files,
                               const std::vector<int>& tallies) {
  size_t start = stream.find(files.Wire("vote2.rip"));
  if (start == stream.npos) return "vote2.rip not shown";
  std::string_view menu = stream.substr(start);
  auto lastAt = [&](int row, int column) {
    auto texts = TextsAt(menu, row, column);
    return texts.empty() ? std::string("(nothing)") : texts.back();
  };
  if (lastAt(3, 5) != "Picture Description") return "no \"Picture Description\" at 3;5";
  if (lastAt(3, 53) != "Votes") return "no \"Votes\" at 3;53";
  for (int n = 1; n <= files.pictureCount && n <= 10; ++n) {
    std::string line = lastAt(n + 4, n < 10 ? 2 : 1), count = lastAt(n + 4, 55);
    if (line != files.MenuLine(n)) return "line " + std::to_string(n) + " is \"" + line + "\"";
    if (!tallies.empty() && count != std::to_string(tallies[n - 1])) {
      return "count " + std::to_string(n) + " is \"" + count + "\"";
    }
    if (tallies.empty() && count == "(nothing)") return "no count " + std::to_string(n);
  }
  return "";
}

// Ten tallies from a votes.dat text.
inline std::vector<int> Tallies(const std::string& votesDat) {
  std::vector<int> tallies;
  for (const auto& line : SplitLines(votesDat)) tallies.push_back(std::atoi(line.c_str()));
  tallies.resize(10);
  return tallies;
}

// "" when `written` is the caller's DOOR.SYS as the door must hand it back: CR LF lines,
// the name upper-cased (the poll's form of it), line 19 the minutes left at exit (one less
// when a minute boundary passed during the run); every other line as read.
inline std::string DoorSysProblem(const std::string& written, const Caller& caller) {
  bool crlf = false;
  std::vector<std::string> lines = SplitLines(written, &crlf);
  if (written.empty()) return "DOOR.SYS is empty or missing";
  if (!crlf) return "DOOR.SYS has a line without CR LF";
  // The name goes back as the BBS wrote it (trimmed, as every DOOR.SYS line is read).
  Caller asRead = caller;
  asRead.name = Trim(caller.name);
  std::vector<std::string> expected = DoorSysLines(asRead);
  if (lines.size() != expected.size())
    return "DOOR.SYS has " + std::to_string(lines.size()) + " lines: " + Printable(written);
  for (size_t i = 0; i < lines.size(); ++i) {
    bool ok = lines[i] == expected[i];
    if (i == 18) {
      ok = lines[i] == std::to_string(caller.minutesLeft) ||
           lines[i] == std::to_string(caller.minutesLeft - 1);
    }
    if (!ok) return "DOOR.SYS line " + std::to_string(i + 1) + " is \"" + lines[i] + "\"";
  }
  return "";
}

// One wait of a scripted caller: "" on success, otherwise what went wrong and the tail of
// what the door sent.
inline std::string Expect(DoorProcess& door, const std::string& what, const std::string& bytes,
                          double seconds = 10) {
  if (door.WaitFor(bytes, seconds)) return "";
  return "no " + what + " within " + std::to_string(seconds) +
         " s; got: " + Printable(door.Unread());
}

inline std::string ExpectMenu(DoorProcess& door, const PollFiles& files,
                              const std::vector<int>& tallies, double seconds = 10) {
  bool shown = door.WaitUntil(
      [&](std::string_view s) { return MenuProblem(s, files, tallies).empty(); }, seconds);
  if (shown) {
    door.Consume();
    return "";
  }
  return "menu: " + MenuProblem(door.Unread(), files, tallies) +
         "; got: " + Printable(door.Unread());
}

// Many callers, one door process each, all in one door directory, voting at the same time.
// Each step is sent to every door before the crowd waits for the answers, so the doors work
// in parallel.
class VoteCrowd {
 public:
  VoteCrowd(const std::string& binary, const DoorDirectory& dir, const PollFiles& files, int size,
            CallerLink link = CallerLink::kTelnetSocket)
      : files_(files) {
    int choices = std::min(files.pictureCount, 9);
    for (int i = 0; i < size; ++i) {
      Member member;
      char name[32];
      std::snprintf(name, sizeof name, "Crowd Caller %03d", i + 1);
      member.caller.name = name;
      member.caller.node = i + 1;
      member.caller.nodeDir = "node" + std::to_string(i + 1);
      member.picture = choices > 0 ? i % choices + 1 : 0;
      std::string config = AddCaller(dir, member.caller);
      member.door = std::make_unique<DoorProcess>(DoorLaunchFor(binary, dir, config, link));
      members_.push_back(std::move(member));
    }
  }

  // Plays the whole session for everybody; returns the failures ("" entries dropped).
  std::vector<std::string> Run(double stepSeconds = 20) {
    Step(
        "RIP question",
        [&](Member& m) { return Expect(*m.door, "RIP question", kRipQuestion, stepSeconds); }, "C");
    Step(
        "title",
        [&](Member& m) {
          return Expect(*m.door, "vote1.rip", files_.Wire("vote1.rip"), stepSeconds);
        },
        " ");
    Step(
        "menu", [&](Member& m) { return ExpectMenu(*m.door, files_, {}, stepSeconds); }, "V");
    Step(
        "ballot",
        [&](Member& m) {
          return Expect(*m.door, "vote5.rip", files_.Wire("vote5.rip"), stepSeconds);
        },
        "");
    auto start = std::chrono::steady_clock::now();
    for (auto& m : members_) SendTo(m, std::string(1, static_cast<char>('0' + m.picture)));
    Step(
        "thanks",
        [&](Member& m) {
          return Expect(*m.door, "vote7.rip", files_.Wire("vote7.rip"), stepSeconds);
        },
        " ");
    voteSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Step(
        "menu again", [&](Member& m) { return ExpectMenu(*m.door, files_, {}, stepSeconds); }, "Q");
    for (auto& m : members_) {
      if (!m.failure.empty()) continue;
      auto code = m.door->WaitExit(stepSeconds);
      if (code != 0) m.failure = "exit: " + (code ? std::to_string(*code) : "still running");
    }
    std::vector<std::string> failures;
    for (auto& m : members_) {
      if (!m.failure.empty()) failures.push_back(m.caller.name + ": " + m.failure);
    }
    return failures;
  }

  // Seconds from the first digit sent to the last thank-you screen seen.
  double VoteSeconds() const { return voteSeconds_; }
  int Size() const { return static_cast<int>(members_.size()); }
  // The votes.dat the crowd must leave, starting from `before`.
  std::vector<int> ExpectedTallies(std::vector<int> before) const {
    for (const auto& m : members_) before[m.picture - 1] += 1;
    return before;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& m : members_) names.push_back(Upper(m.caller.name));
    return names;
  }
  std::vector<const Caller*> Callers() const {
    std::vector<const Caller*> callers;
    for (const auto& m : members_) callers.push_back(&m.caller);
    return callers;
  }

 private:
  struct Member {
    Caller caller;
    int picture = 0;
    std::unique_ptr<DoorProcess> door;
    std::string failure;
  };

  template <typename Wait>
  void Step(const char* name, Wait wait, const std::string& thenSend) {
    for (auto& m : members_) {
      if (!m.failure.empty()) continue;
      std::string problem = wait(m);
      if (!problem.empty()) m.failure = std::string(name) + ": " + problem;
    }
    if (thenSend.empty()) return;
    for (auto& m : members_) SendTo(m, thenSend);
  }
  void SendTo(Member& m, const std::string& keys) {
    if (!m.failure.empty()) return;
    m.door->Consume();
    if (!m.door->Send(keys)) m.failure = "send " + Printable(keys) + " failed";
  }

  const PollFiles& files_;
  std::vector<Member> members_;
  double voteSeconds_ = 0;
};
