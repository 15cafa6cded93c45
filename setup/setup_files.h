// The files tallyset reads and rewrites in the door directory (the current directory):
// the picture list sysop.cfg, the door configuration tallymo.cfg and ldisplay.dat.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/files.h"
#include "pollfiles/poll_files.h"

// A file the utility needs is missing or cannot be used; `what` names the file, says
// what is wrong and how to put it right.
struct SetupProblem {
  std::string what;
};

inline constexpr size_t kDescriptionWidth = 40;

// sysop.cfg as the picture-list editor holds it: file names kept whole, as typed.
struct PictureList {
  float count = 0;
  std::array<std::string, kPollPictures + 1> descriptions;  // [1..10], exactly 40 characters
  std::array<std::string, kPollPictures + 1> fileNames;     // [1..10]
};

// tallymo.cfg: the four lines the editor changes, then whatever else the file holds
// (the port and node lines of a GTUSER.BBS set-up), kept as read.
struct DoorConfig {
  std::array<std::string, 4> lines;  // drop-file path, BBS name, sysop first, last name
  std::vector<std::string> rest;
};

// Where a sysop finds the files a new door directory starts from, for a remedy:
// "the door directory template (/usr/share/tallymo/door/ of the package, ...)".
std::string DoorTemplate();
// How to get a missing or broken sysop.cfg back. Only an existing one can be edited with
// the menu, so the remedy is a copy of the template's (or a new file written by hand).
std::string PictureListRemedy();

// Cut at 40 characters or padded with blanks to 40.
std::string Description(const std::string& text);
// A 32-bit real as a bare number ("3", "-1", "2.5") and as a printed number (" 3 ").
std::string BareNumber(float value);
std::string PrintedNumber(float value);

// The lines of a door-directory file: a regular file with at least `needed` lines.
// SetupProblem otherwise, naming the file, `role` (what it is for) and `remedy`.
std::vector<std::string> ReadDoorFile(const std::string& name, size_t needed,
                                      const std::string& role, const std::string& remedy);

// Readers end in SetupProblem; savers replace the file whole and give its FileError.
PictureList ReadPictureList();
FileError SavePictureList(const PictureList& list);
DoorConfig ReadDoorConfig();
FileError SaveDoorConfig(const DoorConfig& config);

// ldisplay.dat as the door reads it (LocalDisplayShown), a value beyond 16 bits as off;
// saved as -1 (on) or 0 (off).
bool ReadLocalDisplay();
FileError SaveLocalDisplay(bool shown);

// The reason a file error number gives, in words ("permission denied").
std::string FileErrorText(int code);
