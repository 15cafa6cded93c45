// tallyset --preview: a screen drawn on the sysop's terminal as the caller's RIP terminal
// shows it: picture N as the door sends it, or the picture menu with today's descriptions
// and counts printed where the door prints them.
#pragma once

#include <string>

#include "pollfiles/poll_files.h"

// What a caller receives for the menu of `standing`, after the bytes of the menu file.
std::string MenuTextBytes(const Ballot& standing);

// The bytes of the screen `what` names: "menu", or a picture number of the list.
// SetupProblem when it names no picture in use or a file cannot be read.
std::string PreviewBytes(const std::string& what);

// The screen drawn for standard output: sixel, half blocks or the text summary.
std::string PreviewPicture(const std::string& bytes);
