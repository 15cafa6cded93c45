// The poll's standings for the sysop: on the console, as an ANSI bulletin screen, or as a
// web page for the BBS's site.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "pollfiles/poll_files.h"

enum class ResultsStyle { kPlain, kAnsi, kHtml };

// What heads the ANSI screen, so the BBS can post it as a bulletin as it is.
struct BulletinHeading {
  std::string bbsName;
  std::tm date{};
};

// A picture in use and its standing: ranked by votes, ties sharing a rank in picture order.
struct RankedPicture {
  int picture;  // 1..10
  int32_t votes;
  int rank;
  double share;  // percent of all votes, 0 when there are none
};
std::vector<RankedPicture> RankedPictures(const Ballot& standing);

// One line per picture in use, "rank. description  count  share%  bar", ranked by count
// (ties share a rank and keep picture order), then the number of voters. Plain lines end
// in LF; the ANSI screen has colours, CP437 blocks and CR LF line ends, and begins with
// `heading`: the BBS name, then the date (mm-dd-yyyy) and the number of voters.
std::string StandingsText(const Ballot& standing, int voters, ResultsStyle style,
                          const BulletinHeading& heading = {});

// results_page.cpp: the standings as a web page.
// Each picture's PNG thumbnail by number ([1..10]); empty where the picture cannot be drawn.
using Thumbnails = std::array<std::string, kPollPictures + 1>;

// One HTML page, CSS and no script, for the BBS's web site: the heading, then per picture in
// rank order its thumbnail inline, its description, votes as a bar and its rank.
std::string ResultsPage(const Ballot& standing, int voters, const BulletinHeading& heading,
                        const Thumbnails& thumbnails);

// The picture file as a caller's RIP terminal draws it, as PNG bytes; "" when it cannot be
// read.
std::string PictureThumbnail(const std::string& fileName);

// poll_results.cpp: the standings of the door directory's files, the ANSI screen headed with the
// BBS name of tallymo.cfg and `today` (so is the page, which draws each picture file); SetupProblem
// when a file is missing.
std::string PollResults(ResultsStyle style, const std::tm& today = {});
