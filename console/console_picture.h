// The caller's RIP screen as a picture on the sysop's terminal, in the rows above the
// status rows, which stay text. The bytes the caller was sent go in; the picture is drawn
// again only when the screen they make differs from the one last drawn.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/console_screen.h"
#include "console/picture_forms.h"
#include "rip/frame.h"
#include "rip/renderer.h"

class ConsolePicture {
 public:
  // The door's status rows are its last two; the picture has the rows above them.
  static constexpr int kRows = kScreenRows - 2;

  ConsolePicture();
  ~ConsolePicture();

  void SetGraphics(TerminalGraphics graphics);
  TerminalGraphics Graphics() const { return graphics_; }
  // Bytes as the caller received them, in order.
  void Feed(std::string_view bytes);
  // A picture stands in the rows above the status rows: the caller's screen is RIP and
  // this terminal draws pictures.
  bool Showing() const { return graphics_ != TerminalGraphics::kOff && rip_ && !hidden_; }
  // While hidden (the local display is off) the screen is followed but not shown.
  void SetHidden(bool hidden);
  // The terminal no longer shows the picture (it was cleared or resized).
  void Forget() { drawnValid_ = false; }
  // The bytes that draw the picture when it changed since last drawn, "" otherwise, for a
  // terminal `columns` wide whose rows are `cellHeight` pixels high (0: it does not say).
  std::string Draw(int columns, int cellHeight);
  // Times the picture was drawn, for the sysop's log and tests.
  int DrawCount() const { return drawCount_; }

 private:
  std::unique_ptr<rip::Renderer> renderer_;  // made when the first bytes come
  std::unique_ptr<rip::Frame> drawn_;
  bool drawnValid_ = false;
  TerminalGraphics graphics_ = TerminalGraphics::kOff;
  bool rip_ = false;
  bool hidden_ = false;
  char beforeLast_ = '\n', last_ = '\n';  // the bytes before the next, until RIP is seen
  int drawCount_ = 0;
};

// The grid as the terminal shows it beside a picture: the rows above the status rows
// blank, since the picture stands there, and no cursor in it.
ScreenGrid BesidePicture(ScreenGrid grid);
