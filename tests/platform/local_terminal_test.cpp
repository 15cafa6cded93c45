/*
 * Drives the sysop's local console through a pseudo-terminal and checks what it is sent, which
 * keys come back and which modes it is left in. Most tests change the screen model, call something
 * that draws, such as a bell or a wait, and then read the master side. Pictures come from caller
 * bytes put into a mirror outside the platform object, and show up at the next wait. The tests of
 * how a program ends fork a child, so that a signal can kill it while the parent still holds the
 * terminal.
 */
#include "platform/local_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/rip_mirror.h"
#include "platform/posix_platform.h"
#include "platform/process_signals.h"
#include "tests/platform/posix_helpers.h"

namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";

// The sysop's terminal is a pseudo-terminal named by TALLYMO_CONSOLE; the test reads
// what is drawn from the master and types on it, and looks at the modes through a
// second slave descriptor.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    // O_NOCTTY keeps this open from making the pty the controlling terminal of the test program.
    probe = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    // Read before the platform exists: these are the modes a restore must bring back.
    cooked = Modes();
    os = MakePosixPlatform();
  }
  void TearDown() override {
    os.reset();
    close(probe);
  }
  termios Modes() const {
    termios modes;
    tcgetattr(probe, &modes);
    return modes;
  }
  // The next local key, waiting through the door's own wait for it to arrive.
  std::string NextKey() {
    // An empty key means nothing has arrived yet. After three waits the last look is returned even
    // when empty, so a lost key fails the comparison.
    for (int pass = 0; pass < 3; ++pass) {
      std::string key = os->ReadLocalKey();
      if (!key.empty()) return key;
      os->WaitForInput();
    }
    return os->ReadLocalKey();
  }

  // Must stay ahead of console, whose initializer reads pty.slave: members are built in
  // declaration order.
  Pty pty;
  ScopedEnv console{"TALLYMO_CONSOLE", pty.slave};
  int probe = -1;
  termios cooked{};
  std::unique_ptr<Platform> os;
};

TEST_F(ConsoleTest, DrawsTheModelAndTakesKeys) {
  os->Screen().Write("Hello");
  os->Bell();
  // The bell is the end mark: the drawing goes out ahead of it.
  std::string drawn = ReadUntil(pty.master, "\a");
  EXPECT_EQ(drawn.rfind(kEnter, 0), 0u) << "alternate screen and hidden cursor first";
  EXPECT_NE(drawn.find("Hello"), std::string::npos);
  EXPECT_EQ(drawn.back(), '\a');
  EXPECT_EQ(Modes().c_lflag & (ECHO | ICANON | ISIG), 0u);

  os->Screen().Write(" World");
  os->Sleep(0);
  std::string diff = ReadWaiting(pty.master);
  EXPECT_NE(diff.find("World"), std::string::npos);
  EXPECT_EQ(diff.find("Hello"), std::string::npos) << "only the change is drawn";
  os->Sleep(0);
  EXPECT_EQ(ReadWaiting(pty.master), "") << "nothing changed, nothing drawn";

  pty.Write("x\x1b[A");
  EXPECT_EQ(NextKey(), "x");
  // The up arrow's three bytes come back as one key, NUL then H. The explicit length 2 is needed
  // because a plain literal would end at the NUL.
  EXPECT_EQ(NextKey(), std::string("\0H", 2));
}

// On a terminal smaller than 80x25 the sysop is told once, inside the session on its last
// row; nothing is drawn past its bottom, and a terminal that grows gets the whole model.
TEST_F(ConsoleTest, SmallTerminalIsToldOnceAndGetsNoRowPastItsBottom) {
  auto resize = [&](unsigned short rows) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = 80;
    ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  };
  resize(24);
  os->Screen().PutCell(24, 1, 'T', 0x70);
  os->Screen().PutCell(25, 1, 'S', 0x70);
  os->Bell();
  std::string drawn = ReadUntil(pty.master, "\a");
  const std::string notice = "This terminal is 80x24; the door's is 80x25: last rows not shown";
  size_t entered = drawn.find(kEnter), told = drawn.find(notice);
  ASSERT_NE(told, std::string::npos) << drawn;
  EXPECT_GT(told, entered) << "told inside the session, where it can be read";
  EXPECT_NE(drawn.find("\x1b[24;1H"), std::string::npos);
  EXPECT_EQ(drawn.find("\x1b[25;"), std::string::npos);
  // The notice holds no capital S, so finding one would mean that the cell of row 25 was drawn.
  EXPECT_EQ(drawn.find('S'), std::string::npos);

  resize(25);
  os->Sleep(0);
  std::string grown = ReadWaiting(pty.master);
  EXPECT_EQ(grown.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << "redrawn from a blank screen";
  // Attribute 0x70 has foreground 0 and background 7, hence 30 and 47 in the colour sequence.
  EXPECT_NE(grown.find("\x1b[25;1H\x1b[0;30;47mS"), std::string::npos) << grown;
  EXPECT_EQ(grown.find("This terminal"), std::string::npos) << "told once only";
}

double fakeNow = 0;
double FakeClock() {
  return fakeNow;
}

// A notice stands on the last row for its few seconds, then that row shows the model.
TEST_F(ConsoleTest, NoticeGoesAfterItsSecondsOnTheClock) {
  fakeNow = 50;
  ConsoleScreen screen;
  screen.PutCell(25, 1, 'M', 0x07);
  LocalTerminal terminal(screen);
  terminal.SetClock(FakeClock);
  CallerLink none;
  terminal.Attach(none);
  ASSERT_TRUE(terminal.Attached());
  terminal.ShowNotice(" node 1 attached: Ctrl-] detaches ");
  terminal.Render();
  std::string shown = ReadWaiting(pty.master);
  EXPECT_NE(shown.find("\x1b[25;1H\x1b[0;30;47m node 1 attached: Ctrl-] detaches"),
            std::string::npos)
      << shown;
  // The notice stands for five seconds, and the clock has not moved since it was shown: 5000 ms
  // remain, and the 1 on top makes a wait of this length end past the deadline, not short of it.
  EXPECT_EQ(terminal.NoticeDeadlineMs(), 5001);
  fakeNow += 4.9;
  terminal.Render();
  EXPECT_EQ(ReadWaiting(pty.master), "") << "still shown";
  // 50 + 4.9 + 0.1 brings the clock to 55, where the five seconds are up.
  fakeNow += 0.1;
  terminal.Render();
  std::string after = ReadWaiting(pty.master);
  EXPECT_NE(after.find("\x1b[25;1H\x1b[0;37;40mM"), std::string::npos) << after;
  EXPECT_EQ(terminal.NoticeDeadlineMs(), -1);
}

TEST_F(ConsoleTest, KeyEndsASleepAndALoneEscapeIsTheEscKey) {
  os->Bell();
  auto start = std::chrono::steady_clock::now();
  pty.Write("y");
  // With true, a key ends the wait. Two full sleeps would take ten seconds, so ending in under two
  // shows that both were cut short.
  os->Sleep(5, true);
  EXPECT_EQ(os->ReadLocalKey(), "y") << "the key stays for ReadLocalKey";
  // ESC also starts longer keys such as the arrow ESC [ A, so it counts as the Esc key only when
  // nothing follows it.
  pty.Write("\x1b");
  os->Sleep(5, true);
  EXPECT_EQ(os->ReadLocalKey(), "\x1b");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

constexpr char kHalfBlock[] = "\xE2\x96\x80";
constexpr char kRipScreen[] = "!|*|S0109|B0000HR9B\r\n";

// The search moves on by one byte, so overlapping matches would count too; a half block cannot
// overlap itself, as its first byte does not recur in it.
size_t Count(const std::string& text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The caller's screen as the door sent it, with the status rows the door keeps itself.
void DoorOutput(Platform& os, const std::string& callerBytes) {
  os.Screen().Write("Hello");
  os.Screen().PutCell(24, 1, 'S', 0x70);
  CallerRipMirror().Append(callerBytes, false);
}

TEST_F(ConsoleTest, CallersRipScreenIsAPictureDrawnInTheWaitOnceAnAnswer) {
  // SetUp has already built the platform, so these settings take effect only because they are read
  // later than its construction.
  ScopedEnv locale("LC_ALL", "C.UTF-8"), graphics("TALLYMO_GRAPHICS", "");
  DoorOutput(*os, kRipScreen);
  os->Bell();  // inside the output: the caller's bytes have not left yet
  std::string output = ReadUntil(pty.master, "\a");
  EXPECT_NE(output.find("\x1b[c"), std::string::npos) << "asked whether it has sixel";
  EXPECT_EQ(Count(output, kHalfBlock), 0u) << "no picture in the output path";

  os->Sleep(0);
  std::string wait = ReadWaiting(pty.master);
  // One half block fills one text cell: 61 columns by 22 rows make 1342.
  EXPECT_EQ(Count(wait, kHalfBlock), 61u * 22u);
  EXPECT_NE((output + wait).find("\x1b[24;1H\x1b[0;30;47mS"), std::string::npos)
      << "the status rows stay text";
  EXPECT_EQ(wait.find("Hello"), std::string::npos) << "the picture stands in the text rows";
  os->Sleep(0);
  os->WaitForInput();
  EXPECT_EQ(ReadWaiting(pty.master), "") << "no change, no second picture";

  CallerRipMirror().Append("!|S010E|B00001010\r\n", false);
  // Two waits follow a single change. A picture in each would give 2684 half blocks instead of
  // 1342.
  os->Sleep(0);
  os->Sleep(0);
  EXPECT_EQ(Count(ReadWaiting(pty.master), kHalfBlock), 61u * 22u) << "once for the answer";

  // The terminal's answer comes with the keys: sixel from then on, and no key for it.
  pty.Write("\x1b[?62;4;22c");
  // Gives the door time to read the reply, in which the 4 announces sixel graphics.
  os->Sleep(0.2, true);
  CallerRipMirror().Append("!|S010C|B00001010\r\n", false);
  os->Sleep(0);
  std::string sixel = ReadWaiting(pty.master);
  // The cursor goes to the top left corner first, then ESC P opens the sixel data.
  EXPECT_NE(sixel.find("\x1b[1;1H\x1bP"), std::string::npos);
  EXPECT_EQ(Count(sixel, kHalfBlock), 0u);
  EXPECT_EQ(os->ReadLocalKey(), "");
}

TEST_F(ConsoleTest, LocalDisplayOffHidesThePictureAndOnBringsItBack) {
  ScopedEnv locale("LC_ALL", "C.UTF-8"), graphics("TALLYMO_GRAPHICS", "halfblocks");
  DoorOutput(*os, kRipScreen);
  os->Sleep(0);
  EXPECT_EQ(Count(ReadWaiting(pty.master), kHalfBlock), 61u * 22u);
  os->Screen().ClearAll();  // what turning the display off does to the text screen
  // The mirror still takes these bytes while the picture is hidden, so showing it again needs
  // nothing resent by the caller.
  CallerRipMirror().Append("!|S010E|B00001010\r\n", true);
  os->Sleep(0);
  EXPECT_EQ(Count(ReadWaiting(pty.master), kHalfBlock), 0u);
  CallerRipMirror().SetHidden(false);
  os->Sleep(0);
  EXPECT_EQ(Count(ReadWaiting(pty.master), kHalfBlock), 61u * 22u) << "the screen as it is now";
}

TEST_F(ConsoleTest, GraphicsOffKeepsTheTextView) {
  ScopedEnv locale("LC_ALL", "C.UTF-8"), graphics("TALLYMO_GRAPHICS", "off");
  DoorOutput(*os, kRipScreen);
  os->Sleep(0);
  std::string drawn = ReadWaiting(pty.master);
  EXPECT_NE(drawn.find("Hello"), std::string::npos);
  EXPECT_EQ(Count(drawn, kHalfBlock), 0u);
  EXPECT_EQ(drawn.find("\x1b[c"), std::string::npos) << "the setting decides: nothing asked";
}

TEST_F(ConsoleTest, PlainTerminalKeepsTheTextView) {
  // The C locale is not UTF-8, which rules out half blocks, and no reply announcing sixel is
  // typed, so only text is left.
  ScopedEnv locale("LC_ALL", "C"), graphics("TALLYMO_GRAPHICS", "");
  DoorOutput(*os, kRipScreen);
  os->Sleep(0);
  std::string drawn = ReadWaiting(pty.master);
  EXPECT_NE(drawn.find("Hello"), std::string::npos);
  EXPECT_EQ(Count(drawn, kHalfBlock), 0u);
}

TEST_F(ConsoleTest, RestoreGivesTheTerminalBackOnce) {
  os->Bell();
  ReadUntil(pty.master, "\a");
  // Nothing has drawn this yet, so it can reach the terminal only through the drawing that
  // RestoreTerminal makes.
  os->Screen().Write("bye");
  os->RestoreTerminal();
  std::string last = ReadUntil(pty.master, kTerminalResetBytes);
  EXPECT_NE(last.find("bye"), std::string::npos) << "a final drawing before leaving";
  // sizeof counts the closing NUL, hence the + 1. The comparison also shows that nothing was sent
  // after the reset.
  EXPECT_EQ(last.substr(last.size() - sizeof kTerminalResetBytes + 1), kTerminalResetBytes);
  termios back = Modes();
  EXPECT_EQ(back.c_lflag, cooked.c_lflag);
  EXPECT_EQ(back.c_iflag, cooked.c_iflag);
  os->RestoreTerminal();
  os->Bell();
  EXPECT_EQ(ReadWaiting(pty.master), "") << "restored for good: no second reset, no takeover";
}

// The caller's serial device named as the console too: the door gives the console up
// the moment the link opens on it, and the caller's bytes never become sysop keys.
TEST_F(ConsoleTest, CallersDeviceIsNeverTheConsole) {
  ScopedEnv device("TALLYMO_COM1", pty.slave);
  os->Bell();
  ReadUntil(pty.master, "\a");
  os->ChooseLink({LinkKind::kSerial, -1});
  os->SerialOpen({1, 0, false, 3});
  EXPECT_NE(ReadUntil(pty.master, kTerminalResetBytes).find(kTerminalResetBytes),
            std::string::npos);
  // Giving up the console restores cooked modes on the very device the link uses. The link's raw
  // modes have to win, or the caller's bytes would be echoed and held back until a line ends.
  termios line = Modes();
  EXPECT_EQ(line.c_lflag & (ECHO | ICANON), 0u) << "the link's raw modes are back";
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  pty.Write("k");
  EXPECT_EQ(NextCallerByte(*os), 'k');
  EXPECT_EQ(os->ReadLocalKey(), "");
  os->Bell();
  EXPECT_EQ(ReadWaiting(pty.master).find('\a'), std::string::npos);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shell is a script that reports where its standard descriptors lead and whether
// the caller's socket reached it.
TEST_F(ConsoleTest, ShellRunsOnTheConsoleWithoutTheCaller) {
  char dir[] = "/tmp/tallymo-shell-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string script = std::string(dir) + "/shell", report = std::string(dir) + "/report";
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  {
    // The inner block closes the stream before the script runs: its text is then on disk, and
    // Linux refuses to execute a file still open for writing.
    std::ofstream out(script);
    // Inside $(...) the shell's $$ is still the script's own process, so the links read are its
    // real descriptors and not the pipe of the substitution.
    out << "#!/bin/sh\n"
        << "fds=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
        << "caller=no; [ -e /proc/$$/fd/" << sv[0] << " ] && caller=yes\n"
        << "echo \"args $* fds $fds caller $caller $(stty -a)\" > " << report << "\n";
  }
  chmod(script.c_str(), 0700);
  ScopedEnv shell("SHELL", script);
  os->ChooseLink({LinkKind::kTelnetSocket, sv[0]});
  os->SerialOpen({1, 0, false, 3});
  os->Screen().Write("menu");
  os->Bell();
  ReadUntil(pty.master, "\a");

  os->RunShell();
  std::string after = ReadUntil(pty.master, "menu");
  std::string got = ReadText(report);
  std::string fds = pty.slave + " " + pty.slave + " " + pty.slave;
  EXPECT_NE(got.find("args -i fds " + fds + " caller no "), std::string::npos) << got;
  // The leading space matters: stty prints -icanon and -echo for modes that are off, which must
  // not match.
  EXPECT_NE(got.find(" icanon"), std::string::npos) << "the shell gets a normal terminal";
  EXPECT_NE(got.find(" echo"), std::string::npos);
  size_t left = after.find(kTerminalResetBytes), back = after.find(kEnter);
  EXPECT_NE(left, std::string::npos);
  EXPECT_NE(back, std::string::npos);
  EXPECT_LT(left, back);
  EXPECT_NE(after.find("menu", back), std::string::npos) << "a full redraw afterwards";
  EXPECT_EQ(Modes().c_lflag & (ECHO | ICANON), 0u);
  close(sv[0]);
  close(sv[1]);
  unlink(script.c_str());
  unlink(report.c_str());
  rmdir(dir);
}

struct EndCase {
  const char* name;
  int signo;                 // 0: the program calls exit()
  bool endsCleanly = false;  // a stop signal before any session: exit code 0
};

class ConsoleEndTest : public ConsoleTest, public ::testing::WithParamInterface<EndCase> {};

// However the program ends, the sysop's terminal is given back.
TEST_P(ConsoleEndTest, TerminalIsRestored) {
  pid_t child = fork();
  if (child == 0) {
    // Abort and Segfault would otherwise leave core files behind.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    Platform* leaked = MakePosixPlatform().release();  // nothing destroys it on the way out
    leaked->Bell();
    // std::exit runs the exit handlers, which _exit would skip; with the platform leaked, no
    // destructor can do the restoring.
    if (GetParam().signo == 0) std::exit(3);
    if (GetParam().signo == SIGABRT) std::abort();
    raise(GetParam().signo);
    // Reached only if the signal did not end the process; no case expects 99.
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (GetParam().signo == 0) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  } else if (GetParam().endsCleanly) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    // Restoring must not swallow the signal: the parent still has to see the child die of it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signo) << status;
  }
  // The child is gone, but its output waits in the pty, and the probe keeps the slave side open so
  // that the master sees no hang-up.
  std::string shown = ReadUntil(pty.master, kTerminalResetBytes);
  size_t entered = shown.find(kEnter);
  EXPECT_NE(entered, std::string::npos);
  EXPECT_NE(shown.find(kTerminalResetBytes, entered), std::string::npos);
  EXPECT_EQ(Modes().c_lflag, cooked.c_lflag);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ConsoleEndTest,
    ::testing::Values(EndCase{"Exit", 0}, EndCase{"Abort", SIGABRT}, EndCase{"Segfault", SIGSEGV},
                      EndCase{"Terminated", SIGTERM, true}, EndCase{"Interrupted", SIGINT, true},
                      EndCase{"Quit", SIGQUIT, true}, EndCase{"HungUp", SIGHUP, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessConsoleTest, ModelWorksWithoutATerminal) {
  // This can be opened but is no terminal, so there is no console to draw on; the model must keep
  // its text all the same.
  ScopedEnv none("TALLYMO_CONSOLE", "/dev/null");
  auto os = MakePosixPlatform();
  os->Screen().Write("local only");
  os->Bell();
  os->RunShell();  // nobody to give a shell to: returns at once
  EXPECT_EQ(os->ReadLocalKey(), "");
  EXPECT_EQ(os->Screen().RowText(1), "local only");
}

}  // namespace
