// The standings of the door directory's files in the form asked for: the text of
// results.cpp or the page of results_page.cpp.
#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "setup/results.h"
#include "setup/setup_files.h"

std::string PollResults(ResultsStyle style, const std::tm& today) {
  const char* reset = "Run tallyset --reset to start a new round.";
  ReadDoorFile("sysop.cfg", kSysopCfgLines, "the picture list", PictureListRemedy());
  ReadDoorFile("votes.dat", kPollPictures, "the tallies", reset);
  ReadDoorFile("voters.dat", 0, "the voter list", reset);
  // The list has a line a voter and no bound, so it is counted to its end.
  int voters = 0;
  ForEachTextLine(ResolvePath("voters.dat"), [&voters](const std::string& name) {
    std::string upper = UpperCase(Trim(name));
    if (!upper.empty() && upper != "NOBODY") ++voters;
    return true;
  });
  try {
    LoadBallot();
  } catch (const Fault& fault) {
    std::string file = fault.file ? std::string(fault.file) + ": " : "";
    throw SetupProblem{"The poll's files cannot be read: " + file + FileErrorText(fault.code) +
                       "."};
  }
  BulletinHeading heading{"", today};
  if (style != ResultsStyle::kPlain) heading.bbsName = Trim(ReadDoorConfig().lines[1]);
  if (style != ResultsStyle::kHtml) return StandingsText(ballot, voters, style, heading);
  Thumbnails thumbnails;
  for (const RankedPicture& row : RankedPictures(ballot)) {
    thumbnails[row.picture] = PictureThumbnail(Trim(ballot.fileNames[row.picture]));
  }
  return ResultsPage(ballot, voters, heading, thumbnails);
}
