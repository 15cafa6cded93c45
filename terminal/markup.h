// The colour-code markup of the door's texts.
#pragma once

#include <cstdint>
#include <string>

// The code characters and their bright colours; 0 for any other character.
int16_t MarkupColour(char code);
// Turns marked spans of `coloured` into colour sequences and removes the codes from
// `plain` (the same text without colour), as PrintAt does with markup on.
void TranslateMarkup(std::string& coloured, std::string& plain, int16_t foreground,
                     int16_t background, bool blink);
// Removes the "*" / "%" prefixed codes from position `start` (1-based) on.
void StripColourCodes(std::string& text, int start);
