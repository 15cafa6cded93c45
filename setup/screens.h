// The menu (vote2.rip) and ballot (vote5.rip) screens for the pictures listed: buttons and
// mouse fields for pictures 1 to the count only, everything else as shipped.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

// The line that marks a screen as tallyset's own, the third of each: the text is drawn in
// the background blue on a spot that stays plain blue, so it changes no pixel a caller sees.
// A screen without it was drawn by hand and is never rewritten.
inline constexpr const char* kScreenMarker =
    "!|c01|@088WDrawn by tallyset from sysop.cfg; delete this line to keep your own";

// The pictures the door lists for a count as sysop.cfg holds it: 1 to n while n <= count.
int ListedPictures(double count);

// The screens' whole bytes for `pictures` (0 to 10) pictures; 10 gives the shipped files.
std::string MenuScreen(int pictures);
std::string BallotScreen(int pictures);

enum class ScreenResult { kWritten, kHandDrawn, kMissing, kUnreadable, kFailed };

struct ScreenOutcome {
  std::string file;  // the screen's name as the door asks for it ("vote2.rip")
  ScreenResult result;
  FileError error = 0;  // for kFailed
};

// Rewrites both screens of the door directory for `pictures` pictures, each only when it
// carries the marker line; what became of each.
std::vector<ScreenOutcome> WritePictureScreens(int pictures);

// What the sysop is told of an outcome; "" when the screen was written.
std::string ScreenNote(const ScreenOutcome& outcome);
