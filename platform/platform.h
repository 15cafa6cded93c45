// The seam between the door and the operating system. Everything the door needs from the
// host (clock, environment, the caller link, the local console and keyboard, child
// processes) goes through one Platform; programs install the POSIX one, tests the fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "console/console_screen.h"

// How the caller is connected, chosen from the command line before the link is opened.
enum class LinkKind {
  kSerial,        // a tty device: comPort n is /dev/ttyS<n-1> or $TALLYMO_COM<n>
  kTelnetSocket,  // TCP socket speaking telnet: inherited (-H<n>) or connected (-C)
  kRawSocket,     // inherited socket with -RAW: plain bytes
  kStdio,         // -STDIO: standard input and output
  kNone,          // no caller: a local session, where the sysop's terminal is the door's own
};

struct LinkChoice {
  LinkKind kind = LinkKind::kSerial;
  int descriptor = -1;  // the socket for kTelnetSocket / kRawSocket
};

// What the door passes to SerialOpen.
struct SerialSettings {
  int port = 1;         // comPort
  int irq = 0;          // comIrq (direct mode; unused on this host)
  bool fossil = false;  // /FD: open through the kernel's tty driver
  int flowControl = 3;  // 3 = XON/XOFF and RTS/CTS
};

// What the sysop's list of running nodes shows for this run.
struct NodeStatus {
  std::string caller;
  int minutesLeft = 0;
  std::string where;  // where the caller is in the door
};

// Answer of a successful open through the tty driver in fossil mode.
constexpr int kFossilPresent = 0x1954;

class Platform {
 public:
  virtual ~Platform() = default;

  // Clock. The fake's clock moves only in Sleep and WaitForInput.
  virtual LocalTime Now() = 0;
  // Waits `seconds`; with keyEndsWait a key on the local keyboard ends the wait early
  // (the key is left for the next ReadLocalKey).
  virtual void Sleep(double seconds, bool keyEndsWait = false) = 0;
  // Blocks until the caller link or the local keyboard has input, the link drops, or the
  // next whole second of the clock begins; whichever is first. Returns at once if input
  // is already buffered.
  virtual void WaitForInput() = 0;

  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;

  // Caller link: the serial kit's operations.
  virtual void ChooseLink(const LinkChoice& choice) = 0;
  // -C: connects to a host that listens on `port` and waits for the door. The connected
  // socket, to be chosen as the link like an inherited one; -1 with `why` set on failure.
  virtual int ConnectToHost(const std::string& host, int port, std::string& why) = 0;
  // Returns the status the open yields: kFossilPresent in fossil mode when it worked.
  virtual int SerialOpen(const SerialSettings& settings) = 0;
  // Releases the link without hanging up (no DTR drop, no socket shutdown, fd kept for
  // socket and stdio links so a later SerialOpen resumes with buffered bytes intact).
  virtual void SerialClose() = 0;
  // Sends every byte in order. A carrier loss seen while sending stops the sending and
  // is recorded for TakeCarrierLossEvent; it is never acted on here.
  virtual void SerialSend(std::string_view bytes) = 0;
  // The next received data byte, or 0 when none is waiting.
  virtual int SerialReadByte() = 0;
  virtual bool SerialCarrierLost() = 0;
  // True once after the link recorded a carrier loss during SerialSend.
  virtual bool TakeCarrierLossEvent() = 0;
  // SerialSend never waits for a caller who stops reading: output the link does not take
  // is held and written during the door's waits, and the caller's keys wait while much is
  // held. A link that takes no byte of it for `seconds` counts as a carrier loss.
  virtual void SetCallerStallLimit(int seconds) = 0;

  // Local console: the 80x25 model the door writes to, and the sysop's keyboard.
  virtual ConsoleScreen& Screen() = 0;
  // One key without waiting: "" when none, one character, or NUL + scan code.
  virtual std::string ReadLocalKey() = 0;
  // False when there is no sysop's keyboard (headless, or its terminal went away).
  virtual bool HasLocalKeyboard() = 0;
  // The PC speaker.
  virtual void Bell() = 0;
  // Runs the sysop's command interpreter on the local terminal and waits for it.
  virtual void RunShell() = 0;
  // From now until RestoreTerminal, offers the local console on nodes/<node>.sock in the
  // door directory: `tallymo --attach` sees the screen and types on the local keyboard,
  // `tallymo --nodes` gets `status()`. Nothing of it ever makes the caller wait.
  virtual void ServeConsole(const std::string& node, std::function<NodeStatus()> status) = 0;
  // Puts the sysop's terminal back as it was before the door started.
  virtual void RestoreTerminal() = 0;

  // One plain line for the sysop about a failure: to the system log (ident "tallymo",
  // LOG_USER) and to standard error unless that is the caller's link. No line end.
  virtual void Diagnostic(const std::string& line) = 0;
};

// The platform in use. Programs install the POSIX one in main, tests the fake.
Platform& Os();
void SetPlatform(Platform* platform);
