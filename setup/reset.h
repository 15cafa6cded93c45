// Resetting the poll: a new round with no votes, the round it ends kept in history/.
#pragma once

#include <ctime>
#include <functional>
#include <string>

struct ResetOutcome {
  bool done = false;
  std::string reason;      // when not done: one line saying why
  std::string historyDir;  // where the ended round was kept ("history/2024-05-01-093000")
};

inline constexpr double kResetLockPatienceSeconds = 20;

// Under the poll's lock (waiting up to 20 seconds of `pause`, and finishing a journalled
// vote first), copies votes.dat, voters.dat and tallymo.log into a new folder
// history/<yyyy-mm-dd-hhmmss>[-n]/ named after `now`, then replaces votes.dat by ten
// zeros, voters.dat by NOBODY and tallymo.log by the "LOG reset on" line, all as one
// journalled change (see pollfiles/reset_journal.h). A reset that a killed tallyset left
// unfinished is finished instead of starting another.
ResetOutcome ResetPoll(const std::tm& now, const std::function<void(double)>& pause);

// Why the current directory is no door directory ("" when it is one).
std::string NotADoorDirectory();

// Today as mm-dd-yyyy, the poll files' date form.
std::string PollDate(const std::tm& now);
