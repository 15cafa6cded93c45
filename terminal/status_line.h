// The sysop status rows 24 and 25 of the local screen, and the time counters behind them.
#pragma once

void UpdateStatusLine();
void ToggleHelpLine();
// Rows 24 and 25 blank in the status rows' black on white.
void BlankStatusRows();
// The time counters alone (first step of UpdateStatusLine).
void UpdateTimeCounters();
