// The poll's standings for the sysop: on the console, or as an ANSI bulletin screen.
#pragma once

#include <ctime>
#include <string>

#include "pollfiles/poll_files.h"

enum class ResultsStyle { kPlain, kAnsi };

// What heads the ANSI screen, so the BBS can post it as a bulletin as it is.
struct BulletinHeading {
  std::string bbsName;
  std::tm date{};
};

// One line per picture in use, "rank. description  count  share%  bar", ranked by count
// (ties share a rank and keep picture order), then the number of voters. Plain lines end
// in LF; the ANSI screen has colours, CP437 blocks and CR LF line ends, and begins with
// `heading`: the BBS name, then the date (mm-dd-yyyy) and the number of voters.
std::string StandingsText(const Ballot& standing, int voters, ResultsStyle style,
                          const BulletinHeading& heading = {});

// The standings of the door directory's files, the ANSI screen headed with the BBS name of
// tallymo.cfg and `today`; SetupProblem when a file is missing.
std::string PollResults(ResultsStyle style, const std::tm& today = {});
