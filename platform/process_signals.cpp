#include "platform/process_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <unistd.h>

namespace {

// Written by the main flow before arming, read by handlers: plain data plus flags.
struct EmergencyState {
  int outFd = -1;
  int keyboardFd = -1;
  termios keyboard{};
  termios stdinSaved{};
};
EmergencyState emergency;
volatile sig_atomic_t consoleArmed = 0;
volatile sig_atomic_t stdinArmed = 0;
volatile sig_atomic_t hangup = 0;
volatile sig_atomic_t callerLinkOpened = 0;
bool installed = false;

void RestoreFromHandler() {
  int savedErrno = errno;
  if (consoleArmed) {
    consoleArmed = 0;
    ssize_t ignored = write(emergency.outFd, kTerminalResetBytes, sizeof kTerminalResetBytes - 1);
    (void)ignored;
    tcsetattr(emergency.keyboardFd, TCSANOW, &emergency.keyboard);
  }
  if (stdinArmed) {
    stdinArmed = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.stdinSaved);
  }
  errno = savedErrno;
}

void OnHangup(int) {
  hangup = 1;
}

// Restores the terminals, then lets the signal do what it would have done.
void OnFatal(int signo) {
  RestoreFromHandler();
  signal(signo, SIG_DFL);
  raise(signo);
}

// A BBS that ends a door with SIGTERM still wants the caller's time back: with a caller on
// the line the door leaves the way a hang-up does, writing the drop file. A second SIGTERM
// (or one before any caller) ends it at once.
void OnTerminate(int signo) {
  if (!callerLinkOpened) {
    OnFatal(signo);
    return;
  }
  hangup = 1;
  signal(signo, SIG_DFL);
}

void Handle(int signo, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signo, &action, nullptr);
}

}  // namespace

void InstallProcessSignals(void (*atExit)()) {
  if (installed) return;
  installed = true;
  signal(SIGPIPE, SIG_IGN);  // a dropped caller shows as EPIPE, never kills the door
  Handle(SIGHUP, OnHangup, 0);
  Handle(SIGTERM, OnTerminate, SA_NODEFER);
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT}) {
    Handle(signo, OnFatal, SA_NODEFER | SA_RESETHAND);
  }
  std::atexit(atExit);
}

bool HangupSignalled() {
  return hangup != 0;
}

void NoteCallerLinkOpened() {
  callerLinkOpened = 1;
}

void ArmConsoleRestore(int outFd, int keyboardFd, const termios& keyboard) {
  consoleArmed = 0;
  emergency.outFd = outFd;
  emergency.keyboardFd = keyboardFd;
  emergency.keyboard = keyboard;
  consoleArmed = 1;
}

void DisarmConsoleRestore() {
  consoleArmed = 0;
}

void ArmStdinRestore(const termios& saved) {
  stdinArmed = 0;
  emergency.stdinSaved = saved;
  stdinArmed = 1;
}

void DisarmStdinRestore() {
  stdinArmed = 0;
}
