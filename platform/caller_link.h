// The caller's link: a serial device, an inherited socket (telnet or plain) or standard
// input and output, behind the operations the door uses on it. Bytes received are kept
// in a buffer that survives a release and reopen of the link (the port refresh).
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "console/telnet.h"
#include "platform/platform.h"

// The device behind comPort `port`: $TALLYMO_COM<port> when set, else /dev/ttyS<port-1>.
std::string SerialDevicePath(int port);

// A TCP connection to `host` (a name or an address) on `port`, for the -C link: the
// socket, or -1 with `why` saying what failed.
int ConnectTcp(const std::string& host, int port, std::string& why);

// True when the two descriptors reach the same terminal or file.
bool SameDevice(int a, int b);

// Output held before the link writes it anyway: one large write, a few for a big picture.
constexpr size_t kSendAt = 16 * 1024;
// Output the link has not taken beyond which the caller's keys wait, as they would behind
// a blocking write: a caller who stops reading cannot make the door hold more and more.
constexpr size_t kBacklog = kSendAt;
// Output held beyond which the door waits for the link before it goes on.
constexpr size_t kHoldAtMost = 256 * 1024;
// How long a link may take no byte of what it is owed before the caller counts as gone,
// until the door names its keyboard time-out.
constexpr double kDefaultStallSeconds = 300;

class CallerLink {
 public:
  CallerLink() = default;
  ~CallerLink();
  CallerLink(const CallerLink&) = delete;
  CallerLink& operator=(const CallerLink&) = delete;

  void Choose(const LinkChoice& choice);
  bool Chosen() const { return chosen_; }
  LinkKind Kind() const { return kind_; }
  bool EverOpened() const { return everOpened_; }

  int Open(const SerialSettings& settings);
  // Sends what is held first; the link stays as the BBS gave it.
  void Close();
  // Holds the bytes for one write when the door next waits (Flush), so an answer leaves
  // whole instead of one small packet per output call; sends at once past kSendAt, and
  // the first bytes after a caller's key at once, so the answer's start is not delayed.
  void Send(std::string_view bytes);
  // Writes what Send holds and the link takes now; the rest stays held for the door's
  // waits, which write it as the link takes it. A write that fails, or a link that takes
  // nothing for the stall limit, drops the rest and records the carrier loss, which the
  // door acts on like any other.
  void Flush();
  size_t HeldOutput() const { return outgoing_.size(); }
  void SetStallLimit(double seconds) { stallLimit_ = seconds; }
  // The clock the stall limit is counted on (monotonic seconds; tests give their own).
  void SetClock(double (*clock)()) { clock_ = clock; }
  // The descriptor to wait on for room while output is held (-1 when none is held).
  int OutputPollDescriptor() const;
  // Takes what a poll for room reported: writes what fits, notices a hang-up.
  void OnOutputReady(short revents);
  // Records the carrier loss once the link has taken nothing for the stall limit.
  void CheckStall();
  // Seconds since the link last took bytes of what it is owed (or was first owed them).
  double OutputIdleSeconds() const { return Clock() - lastTaken_; }
  int ReadByte();
  // Looks at the line (reads what is waiting, the modem's DCD) before answering.
  bool CarrierLost();
  // What is already known, without touching the line.
  bool CarrierKnownLost() const;
  bool TakeLossEvent();
  // A key is there for the door; none while the caller is owed more than kBacklog.
  bool HasData() const { return !Backlogged() && readPos_ < received_.size(); }
  // Bytes held in memory, taken or not (bounded however fast the caller types).
  size_t HeldBytes() const { return received_.size(); }

  // The descriptor to wait on for caller input (-1 when there is none) and the events.
  int PollDescriptor() const;
  short PollEvents() const;
  // Takes what a poll on PollDescriptor reported: reads the bytes, notices a hang-up.
  void OnPollResult(short revents);

  // True when `fd` is the caller's device: the sysop's terminal must not be that one.
  bool SharesDevice(int fd) const;
  // Sets the link's terminal modes again (after someone else restored that device).
  void ReapplyLineModes();
  // Gives a raw-mode standard input its saved modes back and a TCP socket its own
  // delay setting (idempotent).
  void RestoreTerminal();

 private:
  LinkKind kind_ = LinkKind::kSerial;
  bool chosen_ = false;
  int socketFd_ = -1;  // kTelnetSocket / kRawSocket: the inherited descriptor
  int serialFd_ = -1;  // kSerial: the device while open
  bool open_ = false;  // between Open and Close
  bool everOpened_ = false;
  bool prepared_ = false;  // socket/stdio descriptor checked and set up (first Open)
  bool isSocket_ = false;
  bool modemLines_ = false;  // the serial device reports DCD
  bool carrierLost_ = false;
  bool eventRaised_ = false;
  bool lossEvent_ = false;
  termios serialSaved_{}, serialRaw_{};
  bool stdinRaw_ = false;
  termios stdinSaved_{}, stdinRawModes_{};
  int stdoutFlags_ = -1;     // -STDIO: standard output's own flags, given back at the end
  bool noDelaySet_ = false;  // TCP_NODELAY turned on by the door; savedNoDelay_ was its own
  int savedNoDelay_ = 0;
  TelnetDecoder telnet_;
  std::string outgoing_;  // sent by the door, not yet written
  double stallLimit_ = kDefaultStallSeconds;
  double (*clock_)() = nullptr;  // nullptr: the monotonic clock
  double lastTaken_ = 0;         // when the link last took bytes (or was first owed them)
  bool answerPending_ = false;   // a caller byte was taken and nothing sent since
  std::string received_;
  size_t readPos_ = 0;

  int InputFd() const;
  int OutputFd() const;
  bool OpenSerial(const SerialSettings& settings);
  void CloseSerial();
  bool PrepareInherited();
  void TakeOverDelay();
  void ReadAvailable();
  void ReadOnce();
  void Received(std::string_view bytes);
  bool DcdOff() const;
  bool Backlogged() const { return outgoing_.size() >= kBacklog; }
  double Clock() const;
  bool WriteHeld();
  void DropOutput();
  void LoseCarrier();
  void RaiseEvent();
};
