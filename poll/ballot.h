// The poll: casting a vote and the door's main flow over the poll's files.
#pragma once

#include <cstdint>
#include <string>

#include "pollfiles/poll_files.h"

// Door side of the poll's files.
void ReadLocalDisplaySetting();  // session.localDisplay from ldisplay.dat
void AppendLogonRecord();        // the caller's logon record in tallymo.log

void CastVote();
// The poll's main flow; returns only by the program ending (DoorExit).
void RunPoll();

// --- helpers shared by the poll's own files ---

// The number of the picture a key chooses on the ballot (1..10), 0 for a key that names
// none and -1 for the time-out result.
int BallotChoice(const std::string& key);
// One key from the caller or the sysop, the poll's standard wait (240 seconds, no echo);
// the result upper-cased, "-1" after the time limit.
std::string WaitForPollKey();
// A pause between tries for the poll lock: the session's hang-up, signals, time limit and
// keyboard time-out still end it.
void PauseForPollLock(double seconds);
// The form of the caller's name the poll uses and stores: control characters dropped,
// blanks at both ends removed, letters upper-cased.
std::string PollUserName(const std::string& name);
// How many menu lines the picture count gives (0..10).
int ShownPictures();
