// The counts a screen shows, read as they stand when it is drawn.
#pragma once

#include <functional>

// Reads votes.dat into the ballot's tallies under the poll lock's shared side, so no node's
// change is read half-made and readers never wait for each other; a vote another node left
// half-done (it crashed) is finished first, under the exclusive side, and never shown as it was.
// The lock is waited for at most `patienceSeconds`, through `pause`; when another holder keeps it
// that long the counts are read without it (votes.dat is only ever replaced whole).
void ReadShownTallies(double patienceSeconds, const std::function<void(double seconds)>& pause);
