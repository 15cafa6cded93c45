// Process-wide signal handling of the door: SIGPIPE ignored, the four signals that ask a
// door to stop (SIGHUP, SIGTERM, SIGINT, SIGQUIT) turned into a clean end, and the
// terminals put back on every way out (normal exit, a crash, a stop signal). What a signal
// handler restores is registered here ahead of time, so the handler needs nothing but
// write(), tcsetattr() and _exit().
//
// A stop signal before the caller's session exists (no drop file read yet, or a LOCAL test
// session) ends the process at once with the terminals restored and exit code 0. Once the
// session exists it is only recorded: the kernel then ends the session the way a lost
// carrier does, so the BBS gets its drop file back.
#pragma once

#include <termios.h>

// Installs the handlers (once per process; later calls do nothing) and registers
// `atExit` to run from atexit.
void InstallProcessSignals(void (*atExit)());

// From now on a stop signal is recorded for the session instead of ending the process.
void NoteSessionStarted();
// The caller link is open (a session exists by then): the same as NoteSessionStarted.
void NoteCallerLinkOpened();
// What the handler does with a stop signal once the session exists; 0 is ignored.
void NoteStopSignal(int signo);
// True once a stop signal has been recorded for the session.
bool HangupSignalled();
// The recorded stop signal, 0 when none.
int StopSignalNumber();
// Back to program start: no session, no signal recorded (for tests).
void ResetStopSignals();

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
