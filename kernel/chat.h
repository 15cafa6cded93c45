// Sysop chat (F10) and the sysop's shell (F5), which interrupt a waiting prompt.
#pragma once

#include <array>
#include <cstdint>

void SysopChat();
void SysopShell();
// Re-sends rows 1..23 of a saved local screen (see SaveLocalScreen) to both sides.
void RedrawScreen(const std::array<uint16_t, 2000>& buffer);
