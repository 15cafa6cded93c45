/*
 * Runs the caller's line through real descriptors (socket pairs, pseudo-terminals, pipes) and
 * checks the bytes at both ends. The tests go through a Platform, except the flood test, which
 * drives a CallerLink directly. In each, a link is chosen before the port is opened, and output
 * handed to the platform is held until a wait, a sleep or the end pushes it out, so a Sleep(0) or
 * WaitForInput usually stands between a send and the look at the far end. Carrier loss shows up in
 * two ways: a lasting state and an event that can be taken once.
 */
#include "platform/caller_link.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "platform/posix_platform.h"
#include "tests/platform/posix_helpers.h"

namespace {

// Takes the literal as an array so that its length is known: N counts the closing NUL, and N - 1
// keeps every byte before it. B("A\x00") is two bytes long, where a plain std::string("A\x00")
// would stop after the "A".
template <size_t N>
std::string B(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// Zero is the answer for "nothing waiting", so the loop ends at the first one; test data meant for
// Drain must hold no NUL byte.
std::string Drain(Platform& os) {
  std::string got;
  while (int byte = os.SerialReadByte()) got.push_back(static_cast<char>(byte));
  return got;
}

// A headless platform (no sysop terminal) and a socket pair: the door's end is sv[0],
// the caller's sv[1].
class SocketLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    os = MakePosixPlatform();
  }
  void TearDown() override {
    // The platform goes first: it can still write held output to sv[0] while it is destroyed, so
    // the descriptors have to outlive it.
    os.reset();
    for (int fd : sv) {
      if (fd >= 0) close(fd);
    }
  }
  // In the open request the first value is the port and the second the interrupt. The third picks
  // the answer: true gives kFossilPresent on success, false gives the interrupt back.
  void OpenAs(LinkKind kind) {
    os->ChooseLink({kind, sv[0]});
    ASSERT_EQ(os->SerialOpen({1, 0, true, 3}), kFossilPresent);
  }
  void PeerSends(const std::string& bytes) {
    ASSERT_EQ(write(sv[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void PeerCloses() {
    close(sv[1]);
    // Marks the end as closed, so that TearDown does not close the number a second time after
    // something else may have got it.
    sv[1] = -1;
  }

  // Set as a member, the variable is in place before SetUp makes the platform, which therefore
  // never touches the terminal the tests run on.
  ScopedEnv headless{"TALLYMO_CONSOLE", "/dev/null"};
  int sv[2] = {-1, -1};
  std::unique_ptr<Platform> os;
};

struct WireCase {
  const char* name;
  LinkKind kind;
  std::string sent, wire;        // door -> caller
  std::string peerSends, bytes;  // caller -> door
};

class SocketWireTest : public SocketLinkTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(SocketWireTest, CarriesBytesBothWays) {
  const WireCase& c = GetParam();
  OpenAs(c.kind);
  os->SerialSend(c.sent);
  os->Sleep(0);  // the door waits: what it sent leaves
  EXPECT_EQ(ReadWaiting(sv[1]), c.wire);
  PeerSends(c.peerSends);
  EXPECT_EQ(Drain(*os), c.bytes);
  EXPECT_FALSE(os->SerialCarrierLost());
  EXPECT_FALSE(os->TakeCarrierLossEvent());
}

// Telnet doubles a 0xFF on its way out, so A FF Z becomes A FF FF Z. Coming in, FF FB 01 is a
// command and vanishes, FF FF is one data byte, and the LF after a CR is dropped while the "?"
// behind it stays. The raw link changes nothing in either direction, so the same FF FB 01 arrives
// as three data bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SocketWireTest,
    ::testing::Values(WireCase{"Telnet", LinkKind::kTelnetSocket, B("A\xffZ\r\n\x00"),
                               B("A\xff\xffZ\r\n\x00"), B("\xff\xfb\x01hi\xff\xff\r\n?"),
                               B("hi\xff\r?")},
                      WireCase{"Raw", LinkKind::kRawSocket, B("A\xffZ\r\n"), B("A\xffZ\r\n"),
                               B("\xff\xfb\x01hi\r\n"), B("\xff\xfb\x01hi\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketLinkTest, PeerHangUpWakesTheWaitAtOnce) {
  OpenAs(LinkKind::kTelnetSocket);
  // This byte is never read: the loss must be reported even while input is still waiting.
  PeerSends("q");
  PeerCloses();
  auto start = std::chrono::steady_clock::now();
  os->WaitForInput();
  os->WaitForInput();  // a missed hang-up would make each of these wait for the clock
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(os->SerialCarrierLost());
}

TEST_F(SocketLinkTest, ReleaseAndReopenKeepDescriptorAndBufferedBytes) {
  OpenAs(LinkKind::kRawSocket);
  EXPECT_NE(fcntl(sv[0], F_GETFD) & FD_CLOEXEC, 0) << "a child must not inherit the caller";
  PeerSends("abc");
  // One read may take all of "abc" off the socket, so "bc" can be in the link's own buffer when
  // the port is released. It must come out after the reopening, ahead of the "d" sent in between.
  EXPECT_EQ(os->SerialReadByte(), 'a');
  os->SerialClose();
  ASSERT_GE(fcntl(sv[0], F_GETFD), 0) << "the release closed the caller's descriptor";
  PeerSends("d");
  EXPECT_EQ(os->SerialOpen({1, 4, false, 3}), 4);  // direct mode answers with the interrupt
  EXPECT_EQ(Drain(*os), "bcd");
  os->SerialSend("e");
  os->WaitForInput();
  EXPECT_EQ(ReadWaiting(sv[1]), "e");
  EXPECT_FALSE(os->SerialCarrierLost());
}

// The door takes one byte a pass and looks at the line on every pass; a caller who
// types faster must neither lose bytes nor make the buffer grow with all it ever sent.
TEST(CallerLinkFloodTest, FastCallerKeepsOrderAndABoundedBuffer) {
  int pair[2];
  // Both ends are non-blocking because one thread plays caller and door: a blocking write into a
  // full socket would stop the only reader.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  CallerLink link;
  link.Choose({LinkKind::kRawSocket, pair[0]});
  link.Open({1, 0, false, 3});
  const size_t total = 400 * 1024;
  size_t written = 0, read = 0, mostHeld = 0;
  bool inOrder = true;
  while (read < total) {
    char chunk[4096];
    // The pattern follows the count of bytes accepted so far, not the chunk, so a partial write
    // leaves no break in it. After 1000 bytes the next chunk starts at 1000 % 26 = 12, an "m".
    for (size_t i = 0; i < sizeof chunk; ++i)
      chunk[i] = static_cast<char>('a' + (written + i) % 26);
    size_t want = std::min(sizeof chunk, total - written);
    ssize_t n = want > 0 ? write(pair[1], chunk, want) : 0;
    if (n > 0) written += static_cast<size_t>(n);
    ASSERT_FALSE(link.CarrierLost());
    int byte = link.ReadByte();
    // Nothing has arrived yet; the pattern holds letters only, so no data byte can be mistaken for
    // this.
    if (byte == 0) continue;
    inOrder = inOrder && byte == 'a' + static_cast<int>(read % 26);
    ++read;
    mostHeld = std::max(mostHeld, link.HeldBytes());
  }
  EXPECT_TRUE(inOrder);
  // The limit is half of the 400 KB sent, far below what a buffer that never let go of taken bytes
  // would reach.
  EXPECT_LT(mostHeld, 200u * 1024) << "the buffer kept bytes already taken";
  close(pair[1]);
}

TEST_F(SocketLinkTest, SendingToAGoneCallerRaisesTheEventOnce) {
  OpenAs(LinkKind::kTelnetSocket);
  PeerCloses();
  os->SerialSend("farewell");
  // The send alone only holds the bytes; the failing write happens here.
  os->Sleep(0);
  EXPECT_TRUE(os->TakeCarrierLossEvent());
  EXPECT_FALSE(os->TakeCarrierLossEvent());
  os->SerialSend("more");
  EXPECT_FALSE(os->TakeCarrierLossEvent());
  // Taking the event clears only the event; the loss itself stays known.
  EXPECT_TRUE(os->SerialCarrierLost());
}

TEST_F(SocketLinkTest, UnusableDescriptorIsALostCarrier) {
  os->ChooseLink({LinkKind::kTelnetSocket, 999});
  // Zero, not kFossilPresent, tells a door in this mode that the open failed.
  EXPECT_EQ(os->SerialOpen({1, 0, true, 3}), 0);
  EXPECT_TRUE(os->SerialCarrierLost());
  os->WaitForInput();  // returns at once: the loss is known
}

// By default a write to a closed socket or pipe ends the process with SIGPIPE. Ignored, the write
// fails with an error instead, which the link can turn into a carrier loss. The null second
// argument only asks for the current setting.
TEST(PosixSignalsTest, BrokenPipeIsIgnored) {
  auto os = MakePosixPlatform();
  struct sigaction now;
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(SerialDevicePathTest, PortNamesTtySUnlessTheEnvironmentNamesAnother) {
  // Ports count from 1 and ttyS devices from 0, so port 3 is ttyS2. The variable is looked up per
  // port: setting the one for port 3 leaves port 1 alone.
  EXPECT_EQ(SerialDevicePath(3), "/dev/ttyS2");
  ScopedEnv named("TALLYMO_COM3", "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath(3), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
}

// A pseudo-terminal stands in for the serial device: the test holds the master (the
// modem's side) and a second slave descriptor to look at the line's modes.
class PtySerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    // O_NOCTTY keeps this terminal from becoming the test's controlling terminal. The descriptor
    // stays open through the whole test, so the modes can still be read after the door has closed
    // its own.
    probe = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios modes;
    tcgetattr(probe, &modes);
    modes.c_cflag |= HUPCL;  // as a BBS may leave it: the door must clear it
    tcsetattr(probe, TCSANOW, &modes);
    // Read back after HUPCL was set, so "before" is the state the door really finds.
    tcgetattr(probe, &before);
    os = MakePosixPlatform();
    os->ChooseLink({LinkKind::kSerial, -1});
  }
  void TearDown() override {
    os.reset();
    if (probe >= 0) close(probe);
  }
  // Terminal modes belong to the device and not to a descriptor, so the probe sees what the door
  // has set through its own.
  termios Modes() const {
    termios modes;
    tcgetattr(probe, &modes);
    return modes;
  }

  ScopedEnv headless{"TALLYMO_CONSOLE", "/dev/null"};
  Pty pty;
  // Declared after pty, whose slave path it needs.
  ScopedEnv device{"TALLYMO_COM1", pty.slave};
  int probe = -1;
  termios before{};
  std::unique_ptr<Platform> os;
};

TEST_F(PtySerialTest, RawLineWithoutHangUpOnClose) {
  ASSERT_EQ(os->SerialOpen({1, 0, true, 3}), kFossilPresent);
  termios open = Modes();
  EXPECT_EQ(open.c_cflag & HUPCL, 0u);
  EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(open.c_oflag & OPOST, 0u);
  EXPECT_NE(open.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(open.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  // Character size, parity and speed were settled with the modem before the door started, so they
  // must come through unchanged.
  EXPECT_EQ(open.c_cflag & (CSIZE | PARENB), before.c_cflag & (CSIZE | PARENB));
  EXPECT_EQ(cfgetospeed(&open), cfgetospeed(&before));

  os->SerialSend(B("hi\n\xff"));
  os->Sleep(0);
  // With output processing off, the LF arrives alone and not as CR LF.
  EXPECT_EQ(ReadUntil(pty.master, B("\xff")), B("hi\n\xff"));
  pty.Write("x\r");
  EXPECT_EQ(NextCallerByte(*os), 'x');
  EXPECT_EQ(NextCallerByte(*os), '\r');
  EXPECT_FALSE(os->SerialCarrierLost());

  os->SerialClose();
  termios closed = Modes();
  // The one mode that is not given back: with HUPCL set, the last close would drop the modem lines
  // and hang up on the caller.
  EXPECT_EQ(closed.c_cflag & HUPCL, 0u);
  EXPECT_EQ(closed.c_lflag, before.c_lflag);
  EXPECT_EQ(closed.c_oflag, before.c_oflag);
}

TEST_F(PtySerialTest, OtherSideClosingIsALostCarrier) {
  os->SerialOpen({1, 0, false, 3});
  EXPECT_FALSE(os->SerialCarrierLost());
  pty.CloseMaster();
  os->WaitForInput();
  EXPECT_TRUE(os->SerialCarrierLost());
}

TEST_F(PtySerialTest, DeviceThatCannotBeOpenedIsALostCarrier) {
  ScopedEnv missing("TALLYMO_COM2", "/nonexistent/ttyS9");
  EXPECT_EQ(os->SerialOpen({2, 0, true, 3}), 0);
  EXPECT_TRUE(os->SerialCarrierLost());
  // Direct mode answers with the interrupt even when the device is missing, so the carrier is the
  // only sign of the failure.
  EXPECT_EQ(os->SerialOpen({2, 5, false, 3}), 5);
  EXPECT_TRUE(os->SerialCarrierLost());
}

// Runs `body` in a child whose standard input and output are `in` and `out`; returns
// the child's wait status.
template <typename Body>
int RunWithStdio(int in, int out, Body body) {
  pid_t child = fork();
  if (child == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    // _exit leaves out the exit handlers and buffered output the child inherited from the test
    // runner. What `body` made is already destroyed, since it has returned.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(StdioLinkTest, ReadsInputUntilItEndsAndWritesPlainBytes) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  // Three bytes fit in the pipe, so this cannot block though nobody reads yet. Closing the write
  // end afterwards makes the child find "ok\xff" and then the end of input.
  ASSERT_EQ(write(in[1], "ok\xff", 3), 3);
  close(in[1]);
  int status = RunWithStdio(in[0], out[1], [&] {
    close(out[0]);
    setenv("TALLYMO_CONSOLE", "/dev/null", 1);
    auto os = MakePosixPlatform();
    os->ChooseLink({LinkKind::kStdio, -1});
    os->SerialOpen({1, 0, false, 3});
    os->SerialSend("out\xff");
    for (int pass = 0; pass < 5 && !os->SerialCarrierLost(); ++pass) os->WaitForInput();
    // Drain comes after the loss: bytes that arrived before the end must still be readable, and
    // the 0xFF is plain data here.
    return Drain(*os) == "ok\xff" && os->SerialCarrierLost() ? 0 : 1;
  });
  close(in[0]);
  // While the parent held a write end, the read below could not meet the end of the output.
  close(out[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // "never" is not in the output, so what comes back is everything the child wrote.
  EXPECT_EQ(ReadUntil(out[0], "never"), "out\xff");
  close(out[0]);
}

TEST(StdioLinkTest, OutputReaderGoneRaisesTheEventWithoutKillingTheDoor) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  // Closed before the fork, so no process holds a read end and the child's write must fail. in[1]
  // stays open, which leaves the output as the only possible cause of the loss.
  close(out[0]);
  int status = RunWithStdio(in[0], out[1], [&] {
    setenv("TALLYMO_CONSOLE", "/dev/null", 1);
    auto os = MakePosixPlatform();
    os->ChooseLink({LinkKind::kStdio, -1});
    os->SerialOpen({1, 0, false, 3});
    os->SerialSend("nobody reads this");
    os->Sleep(0);
    bool once = os->TakeCarrierLossEvent() && !os->TakeCarrierLossEvent();
    return once && os->SerialCarrierLost() ? 0 : 1;
  });
  for (int fd : {in[0], in[1], out[1]}) close(fd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// On a terminal the -STDIO link runs in raw mode, gives the modes back at the end, and
// that terminal (the caller's) is never taken as the sysop's console.
TEST(StdioLinkTest, TerminalInputIsRawAndNeverTheSysopsKeyboard) {
  Pty pty;
  int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before;
  tcgetattr(slave, &before);
  int status = RunWithStdio(slave, slave, [&] {
    // Without the variable the platform picks its console itself, which is the choice under test.
    unsetenv("TALLYMO_CONSOLE");
    auto os = MakePosixPlatform();
    os->ChooseLink({LinkKind::kStdio, -1});
    os->SerialOpen({1, 0, false, 3});
    termios raw;
    tcgetattr(STDIN_FILENO, &raw);
    // Each check owns one bit, so the exit status names every failure at once: 12 is 4 + 8, wrong
    // caller bytes and a key that also showed up as the sysop's.
    int faults = 0;
    if (raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) faults |= 1;
    // ICRNL would turn the caller's CR into LF; VMIN 0 lets a read return without waiting for a
    // byte.
    if (raw.c_iflag & ICRNL || raw.c_cc[VMIN] != 0) faults |= 2;
    os->Bell();
    pty.Write("k\r");
    if (NextCallerByte(*os) != 'k' || os->SerialReadByte() != '\r') faults |= 4;
    if (!os->ReadLocalKey().empty()) faults |= 8;
    os->RestoreTerminal();
    termios back;
    tcgetattr(STDIN_FILENO, &back);
    if (back.c_lflag != before.c_lflag || back.c_iflag != before.c_iflag) faults |= 16;
    // Sent last, as the mark up to which the parent reads the terminal.
    os->SerialSend("end");
    return faults;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "faults " << WEXITSTATUS(status);
  std::string shown = ReadUntil(pty.master, "end");
  // This sequence switches a terminal to its alternate screen.
  EXPECT_EQ(shown.find("\x1b[?1049h"), std::string::npos) << "the console was drawn on it";
  EXPECT_EQ(shown.find('\a'), std::string::npos);
  close(slave);
}

}  // namespace
