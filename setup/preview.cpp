/*
 * Builds the bytes a caller would receive for one picture or for the menu, then draws them for
 * standard output. PreviewBytes loads the poll into the shared ballot before it checks the
 * request, because the valid picture numbers depend on that ballot. PreviewPicture knows nothing
 * of the poll and only passes the bytes through a RIP renderer.
 */
#include "setup/preview.h"

#include <algorithm>
#include <cstdlib>

#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/terminal_graphics.h"
#include "rip/renderer.h"
#include "setup/setup_files.h"

namespace {

constexpr const char* kMenuFile = "vote2.rip";
constexpr const char* kBackToMenuFile = "vote4.rip";  // the bar under a picture
constexpr int kDefaultColumns = 80;

// The door's own colour sequences for its two menu colours.
constexpr const char* kWhite = "\x1b[1;37;40m";  // 15
constexpr const char* kCyan = "\x1b[1;36;40m";   // 11

// Text at a place, as the door prints it to an ANSI caller.
std::string PrintedAt(const std::string& text, const char* colour, int row, int column) {
  // Row and column count from 1, so row 3 and column 5 give "3;5f" after the escape. The closing
  // reset keeps the colour from running into whatever is printed next.
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f" + colour + text +
         "\x1b[0m";
}

std::string FileBytes(const std::string& name) {
  FileReader reader(name);
  if (!reader.IsOpen()) throw SetupProblem{name + " cannot be read."};
  std::string bytes;
  // An empty piece ends the loop at the end of the file and on a read error alike, so Failed is
  // asked afterwards; without it a cut-off file would pass as whole.
  for (std::string piece; !(piece = reader.Read(64 * 1024)).empty();) bytes += piece;
  if (reader.Failed()) throw SetupProblem{name + " cannot be read."};
  return bytes;
}

int PicturesInUse(const Ballot& standing) {
  // The result bounds loops and array indexes, so a count outside the range is pulled into it: -1
  // becomes 0 and 12 becomes 10.
  return std::clamp(static_cast<int>(standing.pictureCount), 0, kPollPictures);
}

void LoadPoll() {
  // These two reads serve as checks, their results being dropped: a problem with either file is
  // reported with its own remedy before LoadBallot fills the ballot.
  ReadDoorFile("sysop.cfg", kSysopCfgLines, "the picture list", PictureListRemedy());
  ReadDoorFile("votes.dat", kPollPictures, "the tallies", "Run tallyset --reset.");
  try {
    LoadBallot();
  } catch (const Fault& fault) {
    std::string file = fault.file ? std::string(fault.file) + ": " : "";
    throw SetupProblem{"The poll's files cannot be read: " + file + FileErrorText(fault.code) +
                       "."};
  }
}

}  // namespace

std::string MenuTextBytes(const Ballot& standing) {
  std::string bytes = PrintedAt("Picture Description", kWhite, 3, 5);
  bytes += PrintedAt("Votes", kCyan, 3, 53);
  int shown = PicturesInUse(standing);
  for (int n = 1; n <= shown; ++n) {
    // Picture 10 starts a column further left so that every ".]" lines up.
    bytes += PrintedAt(std::to_string(n) + ".] " + Trim(standing.descriptions[n]), kWhite, n + 4,
                       n == 10 ? 1 : 2);
  }
  for (int n = 1; n <= shown; ++n) {
    bytes += PrintedAt(std::to_string(standing.tallies[n]), kCyan, n + 4, 55);
  }
  return bytes;
}

std::string PreviewBytes(const std::string& what) {
  LoadPoll();
  if (what == "menu") return FileBytes(kMenuFile) + MenuTextBytes(ballot);
  // Two digits at most keep atoi within range: "07" is picture 7, while "007" and "x" become 0.
  // Empty text passes the digit test but also converts to 0, which the next test refuses.
  int picture = what.find_first_not_of("0123456789") == std::string::npos && what.size() <= 2
                    ? std::atoi(what.c_str())
                    : 0;
  if (picture < 1 || picture > PicturesInUse(ballot)) {
    throw SetupProblem{"--preview takes \"menu\" or a picture number from 1 to " +
                       std::to_string(PicturesInUse(ballot)) + "."};
  }
  std::string bytes = FileBytes(Trim(ballot.fileNames[picture]));
  // The bar is optional, and its bytes follow the picture's so that it is drawn on top.
  if (!ResolvePath(kBackToMenuFile).empty()) bytes += FileBytes(kBackToMenuFile);
  return bytes;
}

std::string PreviewPicture(const std::string& bytes) {
  rip::Renderer renderer;
  renderer.Feed(bytes);
  renderer.Finish();
  int columns = StandardOutputColumns();
  return TerminalPicture(renderer, StandardOutputGraphics(),
                         columns > 0 ? columns : kDefaultColumns);
}
