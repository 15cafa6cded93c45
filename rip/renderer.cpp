// Line framing: a RIP command line begins with '!|' right after a line end (or with ^A or
// ^B before '|' anywhere) and runs when its line ends; a backslash before the line end
// continues it on the next line.
#include "rip/renderer.h"

namespace rip {

namespace {

constexpr uint8_t kCtrlA = 0x01;
constexpr uint8_t kCtrlB = 0x02;
// Longer command lines are cut here: no real scene comes near it, and memory stays bounded.
constexpr size_t kMaxLine = 1 << 20;

}  // namespace

Renderer::Renderer() {
  ResetScreen(state_);
}

void Renderer::Feed(std::string_view bytes) {
  for (char c : bytes) Byte(static_cast<uint8_t>(c));
  state_.text.ApplyScroll();
}

void Renderer::Finish() {
  state_.text.ApplyScroll();
  if (mode_ == Mode::kRipLine || mode_ == Mode::kRipEscape || mode_ == Mode::kJoin)
    RunRipLine(state_, line_);
  if (mode_ == Mode::kBang) state_.text.Put('!');
  line_.clear();
  mode_ = Mode::kText;
}

void Renderer::TextByte(uint8_t byte) {
  bool starter = lineStart_ && byte == '!';
  if ((starter || byte == kCtrlA || byte == kCtrlB) && !state_.text.InSequence() &&
      !state_.text.RipOff()) {
    mode_ = Mode::kBang;
    return;
  }
  state_.text.Put(byte);
  lineStart_ = byte == '\n' || byte == '\r';
}

void Renderer::EndRipLine(uint8_t byte) {
  state_.text.ApplyScroll();
  RunRipLine(state_, line_);
  line_.clear();
  lineStart_ = true;
  // The line end itself moves no cursor; a CR's LF goes with it.
  mode_ = byte == '\r' ? Mode::kAfterLine : Mode::kText;
}

void Renderer::Byte(uint8_t byte) {
  if (byte == 0) return;  // padding between lines
  switch (mode_) {
    case Mode::kText:
      TextByte(byte);
      return;
    case Mode::kBang:
      if (byte == '|') {
        mode_ = Mode::kRipLine;
        line_ = "|";
        return;
      }
      mode_ = Mode::kText;
      state_.text.Put('!');
      lineStart_ = false;
      TextByte(byte);
      return;
    case Mode::kJoin:
      mode_ = Mode::kRipLine;
      if (byte != '\n') Byte(byte);
      return;
    case Mode::kAfterLine:
      mode_ = Mode::kText;
      if (byte != '\n') TextByte(byte);
      return;
    case Mode::kRipEscape:
      mode_ = Mode::kRipLine;
      if (byte == '\r' || byte == '\n') {
        line_.pop_back();  // the backslash joins this line to the next
        mode_ = byte == '\r' ? Mode::kJoin : Mode::kRipLine;
        return;
      }
      if (line_.size() < kMaxLine) line_ += char(byte);
      return;
    case Mode::kRipLine:
      if (byte == '\r' || byte == '\n') {
        EndRipLine(byte);
        return;
      }
      if (byte == '\\') mode_ = Mode::kRipEscape;
      if (line_.size() < kMaxLine) line_ += char(byte);
      return;
  }
}

}  // namespace rip
