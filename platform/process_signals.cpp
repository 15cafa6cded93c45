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
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t sessionStarted = 0;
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

// Restores the terminals, then lets the signal do what it would have done.
void OnFatal(int signo) {
  RestoreFromHandler();
  signal(signo, SIG_DFL);
  raise(signo);
}

// Without a session there is nothing to hand back: the door ends here, cleanly. With one,
// the kernel sees the signal between its steps and leaves through the carrier-loss path;
// a repeated signal meanwhile changes nothing, so the drop file is never cut short.
void OnStop(int signo) {
  if (!sessionStarted) {
    RestoreFromHandler();
    _exit(0);
  }
  NoteStopSignal(signo);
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
  // No SA_RESTART: a wait in progress wakes up and the kernel looks at the signal.
  for (int signo : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) Handle(signo, OnStop, 0);
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    Handle(signo, OnFatal, SA_NODEFER | SA_RESETHAND);
  }
  std::atexit(atExit);
}

void NoteSessionStarted() {
  sessionStarted = 1;
}

void NoteCallerLinkOpened() {
  NoteSessionStarted();
}

void NoteStopSignal(int signo) {
  if (signo != 0) stopSignal = signo;
}

bool HangupSignalled() {
  return stopSignal != 0;
}

int StopSignalNumber() {
  return stopSignal;
}

void ResetStopSignals() {
  stopSignal = 0;
  sessionStarted = 0;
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
