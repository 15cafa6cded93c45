// The session clock and the watchers: time limits, keyboard timeout, port refresh,
// carrier loss and stop signals.
#pragma once

#include <cstdint>

// --- clock ---
int32_t SecondsOfDay();
// Seconds from an earlier SecondsOfDay to `now`, across one midnight; SecondsSince counts
// to the clock.
int32_t SecondsBetween(int32_t then, int32_t now);
int32_t SecondsSince(int32_t then);
int16_t MinutesOfDay();  // the minute of the day now, 0..1439
void PauseSeconds(double seconds);

// --- watchers ---
// Minutes in the door, used and remaining from the clock, the session's allowance and the
// sysop's adjustment; the status rows show them.
void UpdateTimeCounters();
// The keyboard timeout, the time limit and the port refresh, judged at `now` (the input
// loop's reading of the pass). True when it refreshed the port, which waits.
bool CheckTime(int32_t& lastActivity, int32_t now = SecondsOfDay());
[[noreturn]] void CarrierLost();
// Opens the caller link with the session's port and FOSSIL choice; a FOSSIL asked for
// that does not answer is shown on both sides. The start-up and the port refresh.
void OpenCallerLink();
void ArmCarrierTrap();
void DisarmCarrierTrap();
// Runs the carrier trap if the link recorded a carrier loss (between program steps).
void ServiceCarrierEvent();
// A stop signal (SIGHUP, SIGTERM, SIGINT, SIGQUIT) that reached the session ends it the
// way a lost carrier does, local sessions included.
void ServiceStopSignal();
