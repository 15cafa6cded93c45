// A copy of the local text screen's cells, row 1 columns 1..80 first.
#pragma once

#include "console/console_screen.h"

using ScreenBuffer = decltype(ScreenGrid::cells);
void SaveLocalScreen(ScreenBuffer& buffer);
// Puts rows 1..23 of a saved copy back on the local screen, cell by cell, as they were.
void RestoreLocalRows(const ScreenBuffer& buffer);
