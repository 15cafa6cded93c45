// Sysop chat (F10) and the sysop's shell (F5), which interrupt a waiting prompt.
#pragma once

#include "terminal/screen_save.h"

void SysopChat();
void SysopShell();
// Re-sends rows 1..23 of a saved local screen (see SaveLocalScreen) to both sides.
void RedrawScreen(const ScreenBuffer& buffer);
