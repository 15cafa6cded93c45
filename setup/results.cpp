/*
 * Ranks the pictures in use by votes and lays the ranking out as plain text or an ANSI screen.
 * StandingsText takes the rows from RankedPictures, turns each into a Line of padded text, and
 * passes it to the formatter of the chosen style, so both styles show the same figures. No file is
 * read here: the ballot and the number of voters come from the caller.
 */
#include "setup/results.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/rounding.h"
#include "base/text.h"
#include "setup/setup_files.h"

namespace {

constexpr int kBarWidth = 18;  // a whole bar is every vote; the line stays within 79 columns
constexpr const char* kFullBlock = "\xDB";
constexpr const char* kLightShade = "\xB0";

std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Repeat(const char* piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct Line {
  std::string rank, description, count, share;
  int bar;
};

std::string PlainLine(const Line& line) {
  return line.rank + " " + line.description + "  " + line.count + "  " + line.share + "  " +
         Repeat("#", line.bar) + "\n";
}

// Shaded cells fill what the full blocks leave, so the bar keeps its width: a bar of 5 is followed
// by 13 shaded cells.
std::string AnsiLine(const Line& line) {
  return "\x1b[1;37m" + line.rank + " \x1b[0;36m" + line.description + "  \x1b[1;33m" + line.count +
         "  \x1b[0;37m" + line.share + "  \x1b[1;32m" + Repeat(kFullBlock, line.bar) +
         "\x1b[0;32m" + Repeat(kLightShade, kBarWidth - line.bar) + "\x1b[0m\r\n";
}

std::string AnsiHeading(const BulletinHeading& heading, int voters) {
  const std::tm& date = heading.date;
  // A std::tm counts months from 0 and years from 1900, hence the additions: month 4 and year 124
  // print as 05 and 2024.
  return "\x1b[0m\x1b[2J\x1b[H\x1b[1;33m" + heading.bbsName +
         "\x1b[0m\r\n\x1b[0;37mPicture poll, " +
         Format("%02d-%02d-%04d", date.tm_mon + 1, date.tm_mday, date.tm_year + 1900) + ": " +
         std::to_string(voters) + (voters == 1 ? " voter" : " voters") + "\x1b[0m\r\n\r\n";
}

}  // namespace

std::vector<RankedPicture> RankedPictures(const Ballot& standing) {
  int pictures = std::clamp(static_cast<int>(standing.pictureCount), 0, kPollPictures);
  std::vector<RankedPicture> rows;
  double total = 0;
  for (int n = 1; n <= pictures; ++n) {
    rows.push_back({n, standing.tallies[n], 0, 0});
    total += standing.tallies[n];
  }
  // The sort must be stable, as it compares votes alone and tied pictures have to stay in picture
  // order.
  std::stable_sort(rows.begin(), rows.end(), [](const RankedPicture& a, const RankedPicture& b) {
    return a.votes > b.votes;
  });
  for (size_t i = 0; i < rows.size(); ++i) {
    // A tie copies the rank of the row before, which this loop has already set; the next lower
    // count takes its position in the list. Votes of 7, 5, 5 and 2 get ranks 1, 2, 2 and 4.
    bool tie = i > 0 && rows[i].votes == rows[i - 1].votes;
    rows[i].rank = tie ? rows[i - 1].rank : static_cast<int>(i + 1);
    // With no votes at all the division is skipped, and every picture has rank 1 and a share of 0.
    rows[i].share = total > 0 ? 100.0 * rows[i].votes / total : 0.0;
  }
  return rows;
}

std::string StandingsText(const Ballot& standing, int voters, ResultsStyle style,
                          const BulletinHeading& heading) {
  bool ansi = style == ResultsStyle::kAnsi;
  std::string text = ansi ? AnsiHeading(heading, voters) : "";
  for (const RankedPicture& row : RankedPictures(standing)) {
    // The fixed widths keep the columns aligned. A share of 25 percent gives 25 * 18 / 100 = 4.5,
    // which rounds away from zero to a bar of 5.
    Line line{Format("%2d.", row.rank), Description(standing.descriptions[row.picture]),
              Format("%5d", static_cast<int>(row.votes)), Format("%5.1f%%", row.share),
              static_cast<int>(RoundHalfAway(row.share * kBarWidth / 100.0))};
    text += ansi ? AnsiLine(line) : PlainLine(line);
  }
  if (ansi) return text;  // the heading has the voters
  return text + "\nVoters: " + std::to_string(voters) + "\n";
}
