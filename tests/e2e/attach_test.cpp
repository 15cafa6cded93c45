// The sysop looking in on a running node with `tallymo --attach` and `tallymo --nodes`:
// the real door on a socket caller, the real viewer on a terminal of its own.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <regex>

#include "console/console_protocol.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

// What a terminal shows after the viewer's bytes: cursor placements and printable text;
// every other sequence is skipped and a UTF-8 character stands as '#'.
std::array<std::string, 26> TerminalRows(std::string_view bytes) {
  std::array<std::string, 26> rows;
  rows.fill(std::string(80, ' '));
  int row = 1, column = 1;
  for (size_t i = 0; i < bytes.size();) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      if (end < bytes.size() && bytes[end] == 'H') {
        std::string params(bytes.substr(i + 2, end - i - 2));
        row = std::atoi(params.c_str());
        size_t semicolon = params.find(';');
        column = semicolon == params.npos ? 1 : std::atoi(params.c_str() + semicolon + 1);
        row = row < 1 ? 1 : row;
        column = column < 1 ? 1 : column;
      }
      i = end + 1;
      continue;
    }
    if (c == 0x1b) {
      i += 2;
      continue;
    }
    char shown = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '#';
    if (c >= 0xc0) {
      ++i;
      while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xc0) == 0x80) ++i;
    } else {
      ++i;
      if (c < 0x20 || c >= 0x80) continue;
    }
    if (row <= 26 && column <= 80) rows[row - 1][column - 1] = shown;
    ++column;
  }
  return rows;
}

std::string Row(const DoorProcess& viewer, int row) {
  return TerminalRows(viewer.Received())[row - 1];
}

std::string Screen(const DoorProcess& viewer) {
  std::string text;
  for (const std::string& row : TerminalRows(viewer.Received())) text += row + "|\n";
  return text;
}

// The caller's stream with colour and cursor sequences taken out.
std::string PlainText(std::string_view stream) {
  return std::regex_replace(std::string(stream), std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
}

class AttachTest : public E2eTest {
 protected:
  // The caller goes through to the picture menu.
  void StartAtMenu() {
    door = Start();
    ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
    ASSERT_TRUE(door->Send("C"));
    ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "");
    ASSERT_TRUE(door->Send(" "));
    ASSERT_EQ(ExpectMenu(*door, files, {}), "");
    ASSERT_TRUE(dir.WaitForNodeSocket());
  }

  // The sysop's terminal is 80x26 unless a test asks for another: a row for the hint.
  std::unique_ptr<DoorProcess> Tallymo(std::vector<std::string> words, int rows = 26,
                                       int columns = 80,
                                       std::vector<std::pair<std::string, std::string>> env = {}) {
    DoorLaunch launch;
    launch.terminalRows = rows;
    launch.terminalColumns = columns;
    launch.setEnv = {{"SHELL", "/bin/sh"}};
    launch.setEnv.insert(launch.setEnv.end(), env.begin(), env.end());
    launch.binary = TALLYMO_BINARY;
    launch.workDir = dir.Path();
    launch.args = std::move(words);
    launch.link = CallerLink::kSysopTerminal;
    return std::make_unique<DoorProcess>(launch);
  }

  // A viewer on node `node`, once it shows the menu and the status rows under it.
  std::unique_ptr<DoorProcess> Attach(const std::string& node = "1") {
    auto viewer = Tallymo({"--attach", node});
    bool menu = viewer->WaitUntil(
        [&](std::string_view) {
          return Row(*viewer, 3).find("Picture Description") == 4 &&
                 Row(*viewer, 25).find("HOME=Help") == 59 && Row(*viewer, 25)[76] == ':';
        },
        10);
    EXPECT_TRUE(menu) << Screen(*viewer) << viewer->ErrorOutput();
    return viewer;
  }

  bool Shows(DoorProcess& viewer, int row, const std::string& text) {
    return viewer.WaitUntil(
        [&](std::string_view) { return Row(viewer, row).find(text) != std::string::npos; }, 10);
  }

  // The caller's minutes left on status row 25.
  static std::string MinutesShown(const DoorProcess& viewer) {
    return Trim(Row(viewer, 25).substr(70, 3));
  }

  std::string DoorSysLine19() { return SplitLines(dir.Read("DOOR.SYS"))[18]; }

  std::unique_ptr<DoorProcess> door;
};

TEST_F(AttachTest, SysopWatchesAddsTimeChatsDetachesAndComesBack) {
  StartAtMenu();
  auto viewer = Attach();
  EXPECT_NE(viewer->Received().find("attached to node 1; Ctrl-] detaches"), std::string::npos);
  EXPECT_NE(Row(*viewer, 24).find("JOHN Q PUBLIC"), std::string::npos) << Screen(*viewer);
  EXPECT_NE(Row(*viewer, 24).find("Tallymo! v1.0"), std::string::npos) << Screen(*viewer);
  EXPECT_EQ(Row(*viewer, 25).substr(59, 9), "HOME=Help") << Screen(*viewer);
  EXPECT_NE(Row(*viewer, 26).find("Ctrl-] detaches"), std::string::npos) << Screen(*viewer);
  int before = std::atoi(MinutesShown(*viewer).c_str());
  ASSERT_GE(before, 59);

  // Up: five minutes more, on the status row at once.
  ASSERT_TRUE(viewer->Send("\x1b[A"));
  ASSERT_TRUE(viewer->WaitUntil(
      [&](std::string_view) { return MinutesShown(*viewer) == std::to_string(before + 5); }, 10))
      << Screen(*viewer);

  // F10: a line from each side, both seen on both sides, Esc ends the chat.
  door->Consume();
  ASSERT_TRUE(viewer->Send("\x1b[21~"));
  ASSERT_EQ(Expect(*door, "chat", "Sysop CHAT active at "), "");
  ASSERT_TRUE(Shows(*viewer, 1, "Sysop CHAT active at ")) << Screen(*viewer);
  ASSERT_TRUE(viewer->Send("hello caller\r"));
  // The sysop's Enter has been taken once the line end follows his line; only then does
  // the caller's answer start a row of its own.
  ASSERT_TRUE(door->WaitUntil(
      [](std::string_view s) {
        std::string text = PlainText(s);
        size_t at = text.find("hello caller");
        return at != std::string::npos && text.find('\n', at) != std::string::npos;
      },
      10))
      << Printable(door->Unread());
  ASSERT_TRUE(door->Send("hi sysop\r"));
  ASSERT_TRUE(Shows(*viewer, 4, "hi sysop")) << Screen(*viewer);
  EXPECT_NE(Row(*viewer, 3).find("hello caller"), std::string::npos) << Screen(*viewer);
  door->Consume();
  ASSERT_TRUE(viewer->Send("\x1b"));
  ASSERT_EQ(Expect(*door, "chat end", "Sysop CHAT ended at "), "");
  ASSERT_TRUE(door->Send("\r"));  // the caller answers the press-Enter prompt
  // The screen from before the chat is back where it was.
  ASSERT_TRUE(Shows(*viewer, 5, "1.] Mountain lake")) << Screen(*viewer);
  EXPECT_EQ(Row(*viewer, 3).find("Picture Description"), 4u) << Screen(*viewer);

  // Ctrl-]: the viewer leaves, the caller goes on.
  ASSERT_TRUE(viewer->Send("\x1d"));
  EXPECT_EQ(viewer->WaitExit(10), 0);
  EXPECT_NE(viewer->Received().find("detached from node 1; the session goes on"), std::string::npos)
      << Printable(viewer->Received());
  termios after{};
  ASSERT_TRUE(viewer->TerminalModes(after));
  EXPECT_EQ(after.c_lflag, viewer->StartModes().c_lflag) << "the viewer's terminal not restored";
  door->Consume();
  ASSERT_TRUE(door->Send("R"));
  ASSERT_EQ(ExpectMenu(*door, files, {}), "");

  // Back again: the whole screen, and the time given still there.
  auto again = Attach();
  EXPECT_GE(std::atoi(MinutesShown(*again).c_str()), before + 4) << Screen(*again);

  // The caller hangs up while the sysop watches: the viewer is told, the drop file written.
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  EXPECT_EQ(again->WaitExit(10), 0);
  EXPECT_NE(again->Received().find("the door on node 1 has ended"), std::string::npos)
      << Printable(again->Received());
  int written = std::atoi(DoorSysLine19().c_str());
  EXPECT_TRUE(written == caller.minutesLeft + 5 || written == caller.minutesLeft + 4) << written;
  EXPECT_FALSE(dir.Exists("nodes/1.sock"));
}

constexpr char kHalfBlock[] = "\xE2\x96\x80";
constexpr size_t kPictureCells = 61 * 22;  // the half-block picture above the status rows

size_t Count(std::string_view text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(AttachTest, ViewerDrawsTheCallersRipScreenAsAPictureOrTextWhenOff) {
  StartAtMenu();
  // Pictures off: the text view as before, the menu's words where the door put them.
  auto text =
      Tallymo({"--attach", "1"}, 26, 80, {{"LC_ALL", "C.UTF-8"}, {"TALLYMO_GRAPHICS", "off"}});
  ASSERT_TRUE(text->WaitUntil(
      [&](std::string_view) { return Row(*text, 3).find("Picture Description") == 4; }, 10))
      << Screen(*text) << text->ErrorOutput();
  EXPECT_EQ(Count(text->Received(), kHalfBlock), 0u);
  ASSERT_TRUE(text->Send("\x1d"));
  EXPECT_EQ(text->WaitExit(10), 0);

  // A UTF-8 terminal that has no sixel: the menu as the caller sees it, in half blocks,
  // drawn from the screen's bytes the door kept since its RIP reset; the status rows text.
  auto viewer = Tallymo({"--attach", "1"}, 26, 80, {{"LC_ALL", "C.UTF-8"}});
  ASSERT_TRUE(viewer->WaitUntil(
      [&](std::string_view s) {
        return Count(s, kHalfBlock) >= kPictureCells && Row(*viewer, 25).find("HOME=Help") == 59;
      },
      10))
      << Screen(*viewer) << viewer->ErrorOutput();
  EXPECT_EQ(Row(*viewer, 3).find("Picture Description"), std::string::npos) << Screen(*viewer);
  EXPECT_NE(Row(*viewer, 24).find("JOHN Q PUBLIC"), std::string::npos) << Screen(*viewer);

  // The caller looks at picture 1: the viewer draws the new screen once.
  viewer->Consume();
  ASSERT_TRUE(door->Send("A"));
  ASSERT_EQ(Expect(*door, "picture 1", files.Wire("vote4.rip")), "");
  ASSERT_TRUE(viewer->WaitUntil(
      [&](std::string_view s) { return Count(s, kHalfBlock) >= kPictureCells; }, 10));
  ASSERT_TRUE(viewer->Send("\x1d"));
  EXPECT_EQ(viewer->WaitExit(10), 0);
  EXPECT_EQ(Count(viewer->Unread(), kHalfBlock), kPictureCells) << "one picture for the answer";
}

TEST_F(AttachTest, F5RunsTheShellInTheViewerWhileTheCallerIsToldToWait) {
  StartAtMenu();
  auto viewer = Attach();
  // A chat first: the shell must then put back the same screen, not a shifted copy.
  ASSERT_TRUE(viewer->Send("\x1b[21~"));
  ASSERT_EQ(Expect(*door, "chat", "Sysop CHAT active at "), "");
  ASSERT_TRUE(viewer->Send("\x1b"));
  ASSERT_EQ(Expect(*door, "chat end", "Sysop CHAT ended at "), "");
  ASSERT_TRUE(Shows(*viewer, 5, "Sysop CHAT ended at ")) << Screen(*viewer);
  door->Consume();
  ASSERT_TRUE(door->Send("\r"));
  // F5 only once the redraw is out: a key in the same pass as the caller's Enter is lost.
  ASSERT_TRUE(door->WaitUntil(
      [](std::string_view s) { return s.find("1.] Mountain lake") != std::string::npos; }, 10));
  ASSERT_TRUE(Shows(*viewer, 5, "1.] Mountain lake")) << Screen(*viewer);
  door->Consume();
  ASSERT_TRUE(viewer->Send("\x1b[15~"));
  ASSERT_EQ(Expect(*door, "shell notice", "Sysop has exited to DOS ..."), "");
  // Typed once the shell prompts: the terminal's modes are given back after the screen is,
  // and a line typed into the raw modes would never end.
  ASSERT_TRUE(viewer->WaitFor("\x1b[?1049l", 10)) << Printable(viewer->Unread());
  ASSERT_TRUE(viewer->WaitUntil(
      [](std::string_view s) { return s.find("# ") != s.npos || s.find("$ ") != s.npos; }, 10))
      << Printable(viewer->Unread());
  // The viewer's own process runs it: the shell's parent is the viewer.
  ASSERT_TRUE(viewer->Send("echo parent=$PPID uid=$(id -u)\r"));
  std::string expected =
      "parent=" + std::to_string(viewer->Pid()) + " uid=" + std::to_string(geteuid());
  ASSERT_TRUE(viewer->WaitFor(expected, 10)) << Printable(viewer->Unread());
  ASSERT_TRUE(viewer->Send("exit\r"));
  ASSERT_EQ(Expect(*door, "welcome back", "I'm back. Thanks for waiting!"), "");
  ASSERT_TRUE(Shows(*viewer, 3, "I'm back. Thanks for waiting!")) << Screen(*viewer);
  door->Consume();
  ASSERT_TRUE(door->Send("\r"));
  ASSERT_TRUE(Shows(*viewer, 5, "1.] Mountain lake")) << Screen(*viewer);
  EXPECT_EQ(Row(*viewer, 3).find("Picture Description"), 4u) << Screen(*viewer);
  // The RIP caller gets his menu again as it was sent: the screen file and the counts.
  EXPECT_EQ(ExpectMenu(*door, files, {}), "");
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
  EXPECT_EQ(viewer->WaitExit(10), 0);
}

// A terminal smaller than the door's screen: the sysop is told once, before the view, and
// the view is cut at the terminal's edge instead of wrapping or piling rows on its last.
TEST_F(AttachTest, SmallTerminalIsToldOnceAndNothingIsDrawnPastItsEdge) {
  StartAtMenu();
  struct Size {
    int rows, columns;
    const char* notice;
  };
  for (Size size :
       {Size{24, 80, "This terminal is 80x24; the door's is 80x25: last rows not shown"},
        Size{25, 70, "This terminal is 70x25; the door's is 80x25: last columns"}}) {
    SCOPED_TRACE(size.notice);
    auto viewer = Tallymo({"--attach", "1"}, size.rows, size.columns);
    ASSERT_TRUE(Shows(*viewer, 24, "JOHN Q PUBLIC")) << Screen(*viewer);
    const std::string& got = viewer->Received();
    size_t notice = got.find(size.notice), view = got.find("\x1b[?1049h");
    ASSERT_NE(notice, std::string::npos) << Printable(got);
    EXPECT_GT(notice, view) << "told inside the session, where it can be read";
    EXPECT_EQ(got.find(size.notice, notice + 1), std::string::npos) << "told once";
    std::string rest = got.substr(view);
    std::array<std::string, 26> shown = TerminalRows(rest);
    EXPECT_EQ(shown[2].find("Picture Description"), 4u) << Screen(*viewer);
    for (int row = 1; row <= 26; ++row) {
      const std::string& line = shown[row - 1];
      std::string cut = row > size.rows ? line : line.substr(size.columns);
      EXPECT_EQ(cut, std::string(cut.size(), ' ')) << "row " << row << "\n" << Screen(*viewer);
    }
    const std::regex moveTo("\x1b\\[(\\d+);(\\d+)H");
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), moveTo);
         it != std::sregex_iterator(); ++it) {
      EXPECT_LE(std::stoi((*it)[1]), size.rows) << it->str(0);
      EXPECT_LE(std::stoi((*it)[2]), size.columns) << it->str(0);
    }
    ASSERT_TRUE(viewer->Send("\x1d"));
    EXPECT_EQ(viewer->WaitExit(10), 0);
  }
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
}

// A host that writes DORINFO1.DEF on every node names the node with -N: the status row,
// the logon record and the console socket all say node 11.
TEST_F(AttachTest, NodeWordIsTheSessionsNodeOverTheDropFile) {
  dir.Write("DORINFO1.DEF", CrLfText({"Test BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0",
                                      "John", "Public", "Springfield", "3", "100", "60"}));
  dir.Write("tallymo.cfg", CrLfText({dir.PathOf("DORINFO1.DEF"), "BBS", "Sam", "Sysop"}));
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, "tallymo.cfg", CallerLink::kTelnetSocket);
  launch.args.push_back("-N11");
  door = std::make_unique<DoorProcess>(launch);
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send("C"));
  ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "");
  ASSERT_TRUE(door->Send(" "));
  ASSERT_EQ(ExpectMenu(*door, files, {}), "");
  // The socket is placed at the door's first wait, which keys sent quickly may put off.
  EXPECT_TRUE(dir.WaitForNodeSocket("11"));
  EXPECT_FALSE(dir.Exists("nodes/1.sock"));
  auto viewer = Attach("11");
  EXPECT_EQ(Row(*viewer, 24).substr(0, 2), "11") << Screen(*viewer);
  std::string log = dir.Read("tallymo.log");
  EXPECT_NE(log.find("\r\nLogon from NODE:  11 \r\n"), std::string::npos) << log;
  ASSERT_TRUE(viewer->Send("\x1d"));
  EXPECT_EQ(viewer->WaitExit(10), 0);
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
}

TEST_F(AttachTest, SecondViewerIsRefusedWhileTheFirstHoldsTheKeyboard) {
  StartAtMenu();
  auto first = Attach();
  auto second = Tallymo({"--attach", "1"});
  EXPECT_EQ(second->WaitExit(10), 1);
  EXPECT_NE(second->ErrorOutput().find("node 1 already has a viewer attached"), std::string::npos)
      << second->ErrorOutput();
  ASSERT_TRUE(first->Send("\x1d"));
  EXPECT_EQ(first->WaitExit(10), 0);
  auto third = Attach();  // free again once the first has gone
}

TEST_F(AttachTest, NodesListsEachRunningNodeAndBothHoldersOfOneNumber) {
  // Left behind by a crashed run: nobody answers on it, so the door takes its place.
  ASSERT_EQ(mkdir(dir.PathOf("nodes").c_str(), 0700), 0);
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  dir.PathOf("nodes/1.sock").copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);

  StartAtMenu();
  Caller other;
  other.name = "Jane Doe";
  other.nodeDir = "second";
  ASSERT_EQ(mkdir(dir.PathOf("second").c_str(), 0755), 0);
  auto second = StartWith(AddCaller(dir, other), CallerLink::kTelnetSocket);
  ASSERT_EQ(Expect(*second, "RIP question", kRipQuestion), "");
  ASSERT_TRUE(dir.WaitForNodeSocket("1-2"));

  auto list = Tallymo({"--nodes"});
  ASSERT_EQ(list->WaitExit(10), 0) << list->ErrorOutput();
  std::string out = list->Received();
  EXPECT_TRUE(std::regex_search(out, std::regex("\n1 +JOHN Q PUBLIC +6[01]  picture menu\r")))
      << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\n1-2 +JANE DOE +6[01]  RIP question\r"))) << out;
  second->HangUp();
  EXPECT_EQ(second->WaitExit(10), 0);
  EXPECT_FALSE(dir.Exists("nodes/1-2.sock"));
  EXPECT_TRUE(dir.Exists("nodes/1.sock"));
}

// Connects to the node's socket as `uid` and returns what the door answered to an attach.
std::string AnswerAs(uid_t uid, const std::string& path, const std::string& bytes) {
  int answer[2];
  if (pipe(answer) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(4);
    [[maybe_unused]] ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char buffer[8192];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
      [[maybe_unused]] ssize_t w = write(answer[1], buffer, static_cast<size_t>(n));
    }
    _exit(0);
  }
  close(answer[1]);
  std::string got;
  char buffer[8192];
  ssize_t n;
  while ((n = read(answer[0], buffer, sizeof buffer)) > 0) got.append(buffer, n);
  close(answer[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got;
}

TEST_F(AttachTest, AnotherUserAndMalformedMessagesAreTurnedAwayAndTheCallerGoesOn) {
  StartAtMenu();
  std::string path = dir.PathOf("nodes/1.sock");
  std::string hello = Frame(ConsoleMessage::kHello, std::string("\x01"
                                                                "A",
                                                                2));

  // A message the door cannot read ends that connection after the welcome it had.
  std::string bad = AnswerAs(0, path, hello + Frame(static_cast<ConsoleMessage>(77), "?"));
  EXPECT_EQ(bad.substr(0, 1), std::string(1, static_cast<char>(ConsoleMessage::kWelcome)));

  if (geteuid() == 0) {
    // Even with the file modes loosened, the peer check keeps other users out.
    chmod(dir.Path().c_str(), 0755);
    chmod(dir.PathOf("nodes").c_str(), 0755);
    chmod(path.c_str(), 0666);
    std::string refused = AnswerAs(65534, path, hello);
    EXPECT_EQ(refused, Frame(ConsoleMessage::kRefused,
                             "node 1 belongs to user id 0: only that user or root may attach"));
  }
  ASSERT_TRUE(door->Send("R"));
  ASSERT_EQ(ExpectMenu(*door, files, {}), "");
  auto viewer = Attach();  // the keyboard was freed
  door->HangUp();
  EXPECT_EQ(door->WaitExit(10), 0);
}

}  // namespace
