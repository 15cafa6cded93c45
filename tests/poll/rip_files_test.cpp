// The door directory we ship: every RIPscrip file well formed for a RIP terminal, the
// screens within one page of the door's line-by-line display, the menu's text area kept
// clear, and the poll files ready for the first caller.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "poll/ballot.h"
#include "session/session.h"
#include "tests/poll/poll_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kDoorDir = TALLYMO_SOURCE_DIR "/door";
const std::string kMegaDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Argument layouts: N a 2-digit MegaNum, D one digit, Q four digits, X and Y a 2-digit
// coordinate, P a point count and that many X Y pairs, T a text that runs to the end.
const std::map<std::string, std::string> kLayouts = {
    {"*", ""},
    {"#", ""},
    {"1K", ""},
    {"w", "NNNNDD"},
    {"v", "XYXY"},
    {"c", "N"},
    {"S", "NN"},
    {"=", "NQN"},
    {"W", "N"},
    {"Y", "NNNN"},
    {"B", "XYXY"},
    {"L", "XYXY"},
    {"R", "XYXY"},
    {"C", "XYN"},
    {"o", "XYNN"},
    {"A", "XYNNN"},
    {"p", "P"},
    {"P", "P"},
    {"l", "P"},
    {"@", "XYT"},
    {"1U", "XYXYNDDT"},
    {"1M", "NXYXYDDQDT"},
    {"1B", "NNNQNNNNNNNNNNNNN"},
};

struct Command {
  std::string name;
  std::vector<int> numbers;  // every numeric argument in order
  std::vector<std::pair<int, int>> points;
  std::string text;  // unescaped
};

struct Box {
  int x0 = 640, y0 = 350, x1 = -1, y1 = -1;
  void Add(int x, int y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  bool Meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

int MegaValue(const std::string& digits, std::string& error) {
  int value = 0;
  for (char c : digits) {
    size_t d = kMegaDigits.find(c);
    if (d == std::string::npos) error = "not a MegaNum digit in '" + digits + "'";
    value = value * 36 + static_cast<int>(d == std::string::npos ? 0 : d);
  }
  return value;
}

// The commands of one RIP line ("!|" already checked), split at every unescaped "|".
std::vector<std::string> CommandTexts(const std::string& line) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 2; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      current += line.substr(i++, 2);
    } else if (line[i] == '|') {
      parts.push_back(current);
      current.clear();
    } else {
      current += line[i];
    }
  }
  parts.push_back(current);
  return parts;
}

std::string Unescape(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) plain += text[text[i] == '\\' ? ++i : i];
  return plain;
}

// Parses one command by its layout; `error` says what is wrong.
Command ParseCommand(const std::string& text, std::string& error) {
  Command command;
  command.name = text.substr(0, !text.empty() && text[0] == '1' ? 2 : 1);
  auto layout = kLayouts.find(command.name);
  if (layout == kLayouts.end()) {
    error = "command not in the table: '" + text + "'";
    return command;
  }
  size_t at = command.name.size();
  auto take = [&](size_t width) {
    if (at + width > text.size()) error = "arguments too short: '" + text + "'";
    int value = MegaValue(text.substr(std::min(at, text.size()), width), error);
    at += width;
    return value;
  };
  for (size_t f = 0; f < layout->second.size() && error.empty(); ++f) {
    switch (layout->second[f]) {
      case 'D':
        command.numbers.push_back(take(1));
        break;
      case 'Q':
        command.numbers.push_back(take(4));
        break;
      case 'N':
        command.numbers.push_back(take(2));
        break;
      case 'X': {
        int x = take(2);
        command.points.emplace_back(x, take(2));
        ++f;  // X is always followed by its Y
        break;
      }
      case 'P': {
        int count = take(2);
        if (count < 2 || count > 512) error = "point count " + std::to_string(count);
        for (int i = 0; i < count && error.empty(); ++i) {
          int x = take(2);
          command.points.emplace_back(x, take(2));
        }
        break;
      }
      case 'T':
        command.text = Unescape(text.substr(std::min(at, text.size())));
        if (command.text.empty()) error = "empty text: '" + text + "'";
        at = text.size();
        break;
    }
  }
  if (error.empty() && at != text.size()) error = "arguments too long: '" + text + "'";
  return command;
}

// Everything a drawing command covers; radii widen circles and ellipses.
Box Extent(const Command& c) {
  Box box;
  for (auto [x, y] : c.points) box.Add(x, y);
  if (c.points.empty()) return box;
  auto [x, y] = c.points[0];
  if (c.name == "C" || c.name == "A") {
    int r = c.numbers.back(), ry = (r * 78 + 99) / 100;  // drawn y radius is about 0.775 r
    box.Add(x - r, y - ry);
    box.Add(x + r, y + ry);
  } else if (c.name == "o") {
    box.Add(x - c.numbers[0], y - c.numbers[1]);
    box.Add(x + c.numbers[0], y + c.numbers[1]);
  } else if (c.name == "@") {
    box.Add(x + 8 * static_cast<int>(c.text.size()) - 1, y + 7);  // at least the 8x8 font
  }
  return box;
}

struct RipFile {
  std::string name;
  std::string bytes;
  std::vector<std::string> lines;  // without CR LF
  std::vector<Command> commands;
  std::vector<std::string> errors;
};

RipFile LoadRipFile(const fs::path& path) {
  RipFile file{path.filename().string(), ReadFileBytes(path.string()).value_or(""), {}, {}, {}};
  size_t start = 0;
  for (size_t end; (end = file.bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    file.lines.push_back(file.bytes.substr(start, end - start));
  }
  if (start != file.bytes.size()) file.errors.push_back("the last line has no CR LF");
  for (size_t i = 1; i < file.lines.size(); ++i) {
    const std::string& line = file.lines[i];
    if (line.rfind("!|", 0) != 0) {
      file.errors.push_back("line " + std::to_string(i + 1) + " is not a RIP line");
      continue;
    }
    for (const std::string& text : CommandTexts(line)) {
      std::string error;
      Command command = ParseCommand(text, error);
      if (!error.empty()) file.errors.push_back(error);
      file.commands.push_back(command);
    }
  }
  return file;
}

std::vector<RipFile> ShippedRipFiles() {
  std::vector<RipFile> files;
  for (const auto& entry : fs::directory_iterator(kDoorDir)) {
    if (entry.path().extension() == ".rip") files.push_back(LoadRipFile(entry.path()));
  }
  std::sort(files.begin(), files.end(),
            [](const RipFile& a, const RipFile& b) { return a.name < b.name; });
  return files;
}

bool IsScreen(const RipFile& file) {
  return file.name.rfind("vote", 0) == 0;
}
// The return prompt is drawn over the picture just sent, so it must not reset the screen.
bool IsOverlay(const RipFile& file) {
  return file.name == "vote4.rip";
}

TEST(RipFilesTest, EveryScreenAndPictureIsShipped) {
  std::set<std::string> names;
  for (const RipFile& file : ShippedRipFiles()) names.insert(file.name);
  for (const char* screen : {"vote1.rip", "vote2.rip", "vote4.rip", "vote5.rip", "vote6.rip",
                             "vote7.rip", "vote9.rip"}) {
    EXPECT_TRUE(names.count(screen)) << screen;
  }
  EXPECT_GE(names.size(), 10u) << "seven screens and at least three pictures";
}

TEST(RipFilesTest, FramingAndBytes) {
  for (const RipFile& file : ShippedRipFiles()) {
    SCOPED_TRACE(file.name);
    for (unsigned char c : file.bytes) {
      ASSERT_TRUE((c >= 32 && c < 127) || c == '\r' || c == '\n') << "byte " << int(c);
    }
    std::string ends = file.bytes;
    ends.erase(
        std::remove_if(ends.begin(), ends.end(), [](char c) { return c != '\r' && c != '\n'; }),
        ends.end());
    for (size_t i = 0; i + 1 < ends.size(); i += 2) ASSERT_EQ(ends.substr(i, 2), "\r\n");
    ASSERT_EQ(ends.size() % 2, 0u);
    EXPECT_TRUE(file.errors.empty()) << file.errors.front();
    ASSERT_GE(file.lines.size(), 3u);
    EXPECT_EQ(file.lines.front(), "") << "a RIP line counts only after a line end";
    EXPECT_EQ(file.lines.back(), "!|#|#|#");
    if (IsOverlay(file)) {
      EXPECT_EQ(file.lines[1].rfind("!|1K", 0), 0u);
    } else {
      EXPECT_EQ(file.lines[1].rfind("!|*|w0000270O02", 0), 0u) << file.lines[1].substr(0, 20);
    }
    // The door shows screens line by line and asks to go on after 21 lines.
    if (IsScreen(file)) {
      EXPECT_LE(file.lines.size(), 20u);
    }
  }
}

TEST(RipFilesTest, CommandsStayOnScreenAndSetTheirOwnState) {
  for (const RipFile& file : ShippedRipFiles()) {
    SCOPED_TRACE(file.name);
    std::set<std::string> set;
    for (const Command& c : file.commands) {
      if (c.name == "*") {
        EXPECT_FALSE(IsOverlay(file)) << "the overlay wipes the picture";
      }
      if (c.name == "w") {
        EXPECT_EQ(c.numbers, (std::vector<int>{0, 0, 79, 24, 0, 2}));
      }
      for (const char* state : {"c", "S", "=", "Y", "W"}) {
        if (c.name == state) set.insert(state);
      }
      if (c.name == "@" || c.name == "L" || c.name == "B") {
        EXPECT_TRUE(set.count(c.name == "@" ? "Y" : c.name == "L" ? "=" : "S")) << c.name;
      }
      Box box = Extent(c);
      if (box.x1 < 0) continue;
      EXPECT_TRUE(box.x0 >= 0 && box.x1 <= 639 && box.y0 >= 0 && box.y1 <= 335)
          << c.name << " covers " << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1;
    }
    EXPECT_EQ(set.size(), 5u) << "colour, fill, line, text style and write mode set";
  }
}

TEST(RipFilesTest, ButtonsAndMouseFieldsSendTheDoorsKeys) {
  const std::map<std::string, std::string> keysOf = {{"vote2.rip", "ABCDEFGKIJVHRQ"},
                                                     {"vote5.rip", "0123456789Q"}};
  for (const RipFile& file : ShippedRipFiles()) {
    SCOPED_TRACE(file.name);
    auto own = keysOf.find(file.name);
    std::string allowed = own != keysOf.end() ? own->second : "CR";
    for (const Command& c : file.commands) {
      if (c.name != "1U" && c.name != "1M") continue;
      std::string sends = c.text;
      if (c.name == "1U") {
        size_t mark = sends.rfind("<>");
        ASSERT_NE(mark, std::string::npos);
        sends = sends.substr(mark + 2);
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(c.numbers[0], sends[0]) << "hotkey and host command differ";
      }
      ASSERT_EQ(sends.size(), 1u) << sends;
      EXPECT_NE(allowed.find(sends), std::string::npos) << sends;
    }
  }
}

// The menu text (rows 3 to 14, columns 1 to 60) is drawn as opaque cells: nothing may be
// drawn there after the black area is laid down, or the text would cover it.
TEST(RipFilesTest, MenuLeavesItsTextAreaBlack) {
  RipFile menu = LoadRipFile(kDoorDir + "/vote2.rip");
  const Box textArea{0, 28, 479, 195};
  bool cleared = false;
  int fillColour = -1, fillPattern = -1;
  for (const Command& c : menu.commands) {
    if (c.name == "S") {
      fillPattern = c.numbers[0];
      fillColour = c.numbers[1];
    }
    Box box = Extent(c);
    if (box.x1 < 0 || c.name == "1M" || !box.Meets(textArea)) continue;
    bool blackBox = c.name == "B" && fillPattern == 1 && fillColour == 0 && box.x0 <= textArea.x0 &&
                    box.y0 <= textArea.y0 && box.x1 >= textArea.x1 && box.y1 >= textArea.y1;
    if (blackBox) {
      cleared = true;
    } else {
      EXPECT_FALSE(cleared) << c.name << " drawn over the menu text area";
    }
  }
  EXPECT_TRUE(cleared);
}

// The poll files as shipped make a working poll: the picture list loads and names
// pictures that are there, the tallies are zero and only NOBODY has voted.
TEST_F(PollTest, ShippedDoorDirectoryIsReady) {
  for (const char* name : {"sysop.cfg", "votes.dat", "voters.dat", "ldisplay.dat"}) {
    fs::copy_file(kDoorDir + "/" + name, name);
  }
  LoadBallot();
  ReadLocalDisplaySetting();
  EXPECT_GE(ballot.pictureCount, 3);
  EXPECT_TRUE(session.localDisplay);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(ballot.tallies[n], 0);
  for (int n = 1; n <= ShownPictures(); ++n) {
    EXPECT_TRUE(FileExists(kDoorDir + "/" + Trim(ballot.fileNames[n]))) << ballot.fileNames[n];
    EXPECT_FALSE(Trim(ballot.descriptions[n]).empty());
  }
  EXPECT_TRUE(HasVoted("NOBODY"));
  EXPECT_FALSE(HasVoted("JOHN"));
  std::string config = ReadFileBytes(kDoorDir + "/tallymo.cfg").value_or("");
  EXPECT_EQ(std::count(config.begin(), config.end(), '\n'), 4);
  EXPECT_EQ(config.rfind("/bbs/node1/DOOR.SYS\r\n", 0), 0u);
}

}  // namespace
