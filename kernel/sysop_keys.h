// The sysop's function keys on the local keyboard.
#pragma once

#include <cstdint>
#include <string>

// A key as one number: the first byte, plus 256 times the second (a PC scan code).
int16_t KeyCode(const std::string& key);
// Carries out one key of the sysop's local keyboard; true when it ends the input (Esc
// during chat). Caller bytes never come here.
bool RunSysopKey(const std::string& key);
// F9: the local display on or off.
void ToggleLocalDisplay();
