// A RIP terminal's screen: the bytes a caller receives go in, the frame it shows comes out.
// RIP command lines are drawn when their line ends; every other byte is text or ANSI for
// the text window. No input is refused: a command it does not draw is counted by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rip/ansi.h"
#include "rip/buttons.h"
#include "rip/frame.h"
#include "rip/raster.h"
#include "rip/text.h"

namespace rip {

// All that RIP commands change, shared by the command handlers.
struct RipState {
  RipState() : raster(frame), text(frame) {}
  RipState(const RipState&) = delete;
  RipState& operator=(const RipState&) = delete;

  Frame frame;
  Raster raster;
  TextScreen text;
  TextStyle textStyle;
  Point position;  // where T draws
  ButtonStyle buttonStyle;
  std::vector<MouseField> mouseFields;
  std::map<std::string, int> undrawn;  // command name (with its level) to times seen
};

// Runs one RIP command line (without its leading '!' or ^A/^B), as its line end does.
void RunRipLine(RipState& state, std::string_view line);
// What `*` does: the screen cleared, windows, palette and mouse fields back to their start.
void ResetScreen(RipState& state);

class Renderer {
 public:
  Renderer();

  void Feed(std::string_view bytes);
  // Runs a command line still waiting for its line end (a stream that stops mid-line).
  void Finish();

  const Frame& GetFrame() const { return state_.frame; }
  const std::map<std::string, int>& Undrawn() const { return state_.undrawn; }
  const std::vector<MouseField>& MouseFields() const { return state_.mouseFields; }

 private:
  enum class Mode { kText, kBang, kRipLine, kRipEscape, kJoin, kAfterLine };

  void Byte(uint8_t byte);
  void TextByte(uint8_t byte);
  void EndRipLine(uint8_t byte);

  RipState state_;
  Mode mode_ = Mode::kText;
  bool lineStart_ = true;
  std::string line_;
};

}  // namespace rip
