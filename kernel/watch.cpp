// The watchers that give the line back to the BBS: keyboard inactivity, time used up and
// carrier loss, plus the clock they all read and the time counters of the session.
#include "kernel/watch.h"

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "kernel/kernel_state.h"
#include "kernel/leave.h"
#include "platform/platform.h"
#include "platform/process_signals.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

// "Keyboard timeout after 4.0 minutes . . .": whole minutes with one leading blank, then
// the remaining seconds as hundredths of a minute, truncated.
std::string TimeoutText(int16_t timeoutSeconds) {
  return "Keyboard timeout after " + std::to_string(timeoutSeconds / 60) + "." +
         std::to_string(timeoutSeconds % 60 * 100 / 60) + " minutes . . .";
}

[[noreturn]] void KeyboardTimeout() {
  NewLines(2);
  PrintAt(TimeoutText(session.keyboardTimeout),
          {.foreground = Colour::kLightRed, .bell = true, .newline = true, .centre = true});
  PauseSeconds(3);
  LeaveDoor("Y");
}

[[noreturn]] void TimeExpired() {
  NewLines(1);
  PrintAt("Sorry, but your time has expired!",
          {.foreground = Colour::kLightRed, .bell = true, .newline = true, .centre = true});
  LeaveDoor("Y");
}

bool InRefreshWindow(int32_t idleSeconds) {
  return (idleSeconds >= 50 && idleSeconds <= 55) || (idleSeconds >= 110 && idleSeconds <= 115);
}

// Closes and reopens the caller link the way the start-up opened it. The platform keeps
// the connection and its buffered bytes across the pair, so the caller is never lost.
void RefreshPort() {
  DisarmCarrierTrap();
  Os().SerialClose();
  PauseSeconds(2);
  OpenCallerLink();
  if (Os().SerialCarrierLost()) CarrierLost();
  ArmCarrierTrap();
}

}  // namespace

int32_t SecondsOfDay() {
  LocalTime now = Os().Now();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

int32_t SecondsBetween(int32_t then, int32_t now) {
  int32_t difference = now - then;
  if (difference < 0) difference += kSecondsPerDay;
  return difference;
}

int32_t SecondsSince(int32_t then) {
  return SecondsBetween(then, SecondsOfDay());
}

int16_t MinutesOfDay() {
  LocalTime now = Os().Now();
  return MinuteOfDay(now.hour, now.minute);
}

void PauseSeconds(double seconds) {
  Os().Sleep(seconds);
}

void UpdateTimeCounters() {
  int now = MinutesOfDay();
  if (session.doorStartMinute > now) now += kMinutesPerDay;  // midnight passed since the start
  session.minutesInDoor = static_cast<int16_t>(now - session.doorStartMinute);
  int used = now - session.logonMinute;
  if (used < 0) used += kMinutesPerDay;
  session.minutesUsed = static_cast<int16_t>(used);
  int remaining = session.minutesLeft - session.sysopAdjustMinutes - session.minutesInDoor;
  // Held in 16 bits: a sysop's extra minutes on top of a large allowance must not wrap the
  // count negative and end the call.
  if (remaining < 1) remaining = 0;
  if (remaining > INT16_MAX) remaining = INT16_MAX;
  session.minutesRemaining = static_cast<int16_t>(remaining);
}

bool CheckTime(int32_t& lastActivity, int32_t now) {
  if (lastActivity < 1) lastActivity = now;
  int32_t idle = SecondsBetween(lastActivity, now);
  if (session.keyboardTimeout < 60) session.keyboardTimeout = 300;
  Os().SetCallerStallLimit(session.keyboardTimeout);
  if (idle > session.keyboardTimeout) KeyboardTimeout();
  if (session.minutesRemaining < 2) TimeExpired();
  Os().Screen().MoveCursor(terminal.cursorRow, terminal.cursorColumn);
  if (!session.localMode && InRefreshWindow(idle)) {
    RefreshPort();
    return true;
  }
  return false;
}

void CarrierLost() {
  // The caller is gone: a further loss event while the drop file is written back means
  // nothing new, so the trap is not run again.
  DisarmCarrierTrap();
  if (session.localDisplay) {
    ClearScreen(0);
    ConsoleScreen& screen = Os().Screen();
    screen.SetColour(12, 0);
    screen.MoveCursor(10, 20);
    screen.Write("Carrier lost ...");
    screen.SetColour(11, 0);
    screen.Write(" Loading ");
    screen.Write(session.configBbsName + "\r\n");
  }
  LeaveDoor("N");
}

void OpenCallerLink() {
  SerialSettings settings{session.comPort, kernel.comIrq, kernel.fossilMode, 3};
  int status = Os().SerialOpen(settings);
  if (!kernel.fossilMode) return;
  kernel.fossilStatus = static_cast<int16_t>(status);
  if (kernel.fossilStatus == kFossilPresent) return;
  ClearScreen(0);
  PrintAt(
      "Fossil driver not initialized!",
      {.foreground = Colour::kLightRed, .blink = true, .row = 10, .newline = true, .centre = true});
  PauseSeconds(5);
}

void ArmCarrierTrap() {
  Os().TakeCarrierLossEvent();  // a loss recorded before arming is stale
  kernel.carrierTrapArmed = true;
}

void DisarmCarrierTrap() {
  kernel.carrierTrapArmed = false;
}

void ServiceCarrierEvent() {
  if (kernel.carrierTrapArmed && Os().TakeCarrierLossEvent()) CarrierLost();
}

void ServiceStopSignal() {
  if (HangupSignalled()) CarrierLost();
}
