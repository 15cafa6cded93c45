// The poll's standings for the sysop: on the console, or as an ANSI bulletin screen.
#pragma once

#include <string>

#include "pollfiles/poll_files.h"

enum class ResultsStyle { kPlain, kAnsi };

// One line per picture in use, "rank. description  count  share%  bar", ranked by count
// (ties share a rank and keep picture order), then the number of voters. Plain lines end
// in LF; the ANSI screen has colours, CP437 blocks and CR LF line ends.
std::string StandingsText(const Ballot& standing, int voters, ResultsStyle style);

// The standings of the door directory's files; SetupProblem when one is missing.
std::string PollResults(ResultsStyle style);
