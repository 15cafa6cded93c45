// Process-wide signal handling of the door: SIGPIPE ignored, SIGHUP (and SIGTERM once a
// caller is on the line) recorded as a lost carrier, and the terminals put back on every
// way out (normal exit, a crash, SIGTERM or SIGINT). What a signal handler restores is registered
// here ahead of time, so the handler needs nothing but write() and tcsetattr().
#pragma once

#include <termios.h>

// Installs the handlers (once per process; later calls do nothing) and registers
// `atExit` to run from atexit.
void InstallProcessSignals(void (*atExit)());
// True once SIGHUP (or, with a caller on the line, SIGTERM) has reached the process.
bool HangupSignalled();
// From now on SIGTERM ends the session like a hang-up, so the drop file is written back.
void NoteCallerLinkOpened();

// The sysop's terminal: the bytes that reset its screen go to `outFd`, `keyboard` is
// put back on `keyboardFd`.
void ArmConsoleRestore(int outFd, int keyboardFd, const termios& keyboard);
void DisarmConsoleRestore();
// Standard input of a -STDIO link that was switched to raw mode.
void ArmStdinRestore(const termios& saved);
void DisarmStdinRestore();

// The bytes that give a terminal back its normal screen: attributes reset, cursor shown,
// the alternate screen left.
inline constexpr char kTerminalResetBytes[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
