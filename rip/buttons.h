// Buttons as a RIP terminal draws them from the current button style, and the mouse
// fields that buttons and mouse-region commands leave on the screen.
#pragma once

#include <string>
#include <string_view>

#include "rip/raster.h"
#include "rip/text.h"

namespace rip {

// Button flags (the style's first flag word).
enum ButtonFlag : int {
  kInvertOnClick = 2,
  kResetOnClick = 4,
  kChisel = 8,
  kRecessed = 16,
  kShadowedLabel = 32,
  kIconButton = 128,
  kPlainButton = 256,
  kBevelled = 512,
  kClickable = 1024,
  kUnderlineHotkey = 2048,
  kCentreVertically = 8192,
  kSunken = 32768,
};

enum class LabelPlace { kAbove, kLeft, kCentre, kRight, kBelow };

struct ButtonStyle {
  int width = 0;  // 0: each button's own corners give its size
  int height = 0;
  LabelPlace place = LabelPlace::kCentre;
  int flags = kPlainButton;
  int bevel = 0;
  uint8_t labelColour = 15;
  uint8_t shadowColour = 0;
  uint8_t bright = 15;
  uint8_t dark = 8;
  uint8_t surface = 7;
  uint8_t underline = 12;
  uint8_t corner = 7;
};

struct MouseField {
  Rect area;
  std::string hostCommand;
};

struct Button {
  Rect area;
  int hotkey = 0;  // the ASCII code of the key it stands for, 0 for none
  std::string label;
};

// Draws the button and returns the area a click in it covers (the bevel included).
Rect DrawButton(Raster& raster, const ButtonStyle& style, const Button& button,
                const TextStyle& text);

}  // namespace rip
