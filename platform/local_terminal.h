// The sysop's terminal: draws the console model on it and decodes its keys. It is used
// only when there is a terminal that is not the caller's device (the one named by
// $TALLYMO_CONSOLE, else standard input and output); otherwise the console is headless
// and only the model exists.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "console/console_picture.h"
#include "console/console_screen.h"
#include "platform/caller_link.h"

class LocalTerminal {
 public:
  explicit LocalTerminal(const ConsoleScreen& screen) : screen_(screen) {}
  ~LocalTerminal() { Restore(); }
  LocalTerminal(const LocalTerminal&) = delete;
  LocalTerminal& operator=(const LocalTerminal&) = delete;

  // Looks for the terminal once (later calls do nothing) and takes it over: raw keys,
  // the alternate screen, the model drawn in full.
  void Attach(const CallerLink& link);
  bool Attached() const { return attached_; }
  // For a viewer of another door's console: standard input and output, when both are a
  // terminal, taken the same way (once; later calls only say whether it is held).
  bool AttachStandardIo();
  // Gives the terminal up when it turns out to be the caller's device.
  void DetachIfShared(const CallerLink& link);

  // Shows `text` on the terminal's last row for kNoticeSeconds, over the model's cells.
  static constexpr double kNoticeSeconds = 5;
  void ShowNotice(const std::string& text);
  // Milliseconds until a notice shown is due to go (-1 when none is shown); the next
  // Render after that draws the row without it.
  int NoticeDeadlineMs() const;
  // The clock notices are timed on (monotonic seconds; tests give their own).
  void SetClock(double (*clock)()) { clock_ = clock; }

  // Brings the terminal up to date with the model, as much of it as the terminal's size
  // shows; a change of size redraws it all.
  void Render();
  // Bytes as the caller received them: when they make a RIP screen and this terminal draws
  // pictures, the rows above the status rows show it as a picture instead of text.
  void FeedCallerScreen(std::string_view bytes);
  // Draws the picture when the caller's screen changed since it was last drawn. Only for
  // the door's waits, once the caller's answer has left: it may take a while.
  void DrawPicture();
  void HidePicture(bool hidden) { picture_.SetHidden(hidden); }

  // The terminal's size when it was last measured (80x25 while unknown).
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  int KeyboardFd() const { return attached_ ? keyboardFd_ : -1; }
  // Takes what a poll on KeyboardFd reported.
  void OnKeyboardReady(short revents);
  // Reads whatever the keyboard has waiting, without blocking.
  void ReadAvailable();
  // A decoded key is waiting (a lone ESC counts once it has stood alone long enough).
  bool KeyWaiting();
  std::string NextKey();
  // Milliseconds until a pending ESC is taken as the Esc key; -1 when none is pending.
  int EscapeDeadlineMs() const;

  void Bell();
  // The sysop's shell on this terminal; returns when it ends.
  void RunShell(const std::string& shell);
  // Final drawing, then the terminal as it was (idempotent; no takeover afterwards).
  void Restore();

 private:
  const ConsoleScreen& screen_;
  bool tried_ = false;
  bool attached_ = false;
  bool ownsFd_ = false;
  int keyboardFd_ = -1;
  int outFd_ = -1;
  termios saved_{};
  std::optional<ScreenGrid> drawn_;  // what the terminal shows; none: unknown
  int rows_ = kScreenRows, columns_ = kScreenColumns;
  int cellHeight_ = 0;  // pixels a row, when the terminal tells
  ConsolePicture picture_;
  bool awaitingAttributes_ = false;  // asked whether it draws sixel graphics, no answer yet
  KeyDecoder keys_;
  bool escapePending_ = false;
  double lastKeyByteAt_ = 0;
  std::string notice_;  // shown until noticeUntil_; "" when none
  double noticeUntil_ = 0;
  double (*clock_)() = nullptr;  // nullptr: the monotonic clock

  bool Take(int keyboardFd, int outFd, bool ownsFd);
  bool MeasureSize();  // true when the size differs from the one measured before
  void EnterSessionScreen();
  void LeaveSessionScreen();
  void Drop();
  bool WriteOut(std::string_view bytes);
  void FlushEscapeIfDue();
  void ChooseGraphics();
  void TakeAttributesAnswer(std::string& bytes);
  void OverlayNotice(ScreenGrid& grid);
  double Clock() const;
};
