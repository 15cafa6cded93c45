// A copy of the local text screen: 2000 cells, character in the low byte and the PC
// attribute in the high byte, row 1 columns 1..80 first.
#pragma once

#include <array>
#include <cstdint>

using ScreenBuffer = std::array<uint16_t, 2000>;
void SaveLocalScreen(ScreenBuffer& buffer);
// Puts rows 1..23 of a saved copy back on the local screen, cell by cell, as they were.
void RestoreLocalRows(const ScreenBuffer& buffer);
