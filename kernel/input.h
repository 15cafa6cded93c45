// GetInput: the one wait of the door for a line or a hot key.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/colour.h"

// One wait for a line or a hot key; every field left out is off.
struct InputOptions {
  int16_t maxLength = 0;  // 0: no bound
  int32_t timeLimit = 0;  // seconds until "-1" is the result; 0: none
  Colour echoForeground = Colour::kBlack;
  Colour echoBackground = Colour::kBlack;
  bool autoReturn = false;  // a full field returns by itself (else the caller hears a bell)
  bool echo = false;        // the typed text is shown on both sides
  std::string prompt = "";  // with colour-code markup
  Colour promptForeground = Colour::kBlack;
  Colour promptBackground = Colour::kBlack;
  int16_t promptRow = 0;  // 0: where the cursor is
  int16_t promptColumn = 0;
};
void GetInput(const InputOptions& options);
