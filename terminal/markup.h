// The colour-code markup of the door's texts and the blink rule of the colour prefixes.
#pragma once

#include <cstdint>
#include <string>

// ColourSequences joined: the 10-character SGR prefix for a colour pair.
std::string ColourPrefix(int16_t foreground, int16_t background);
// Makes a string that starts with a colour prefix for `foreground` blink.
void ApplyBlink(std::string& coloured, int16_t foreground);
// The code characters and their bright colours; 0 for any other character.
int16_t MarkupColour(char code);
// Turns marked spans of `coloured` into colour sequences and removes the codes from
// `plain` (the same text without colour), as PrintAt does with markup on.
void TranslateMarkup(std::string& coloured, std::string& plain, int16_t foreground,
                     int16_t background, bool blink);
