/*
 * Builds two RIP screens from constant tables and rewrites them in the door directory. A design is
 * an ordered list of lines, each with fixed commands and, where asked, one piece for each listed
 * picture. ScreenBytes joins them for the string functions and for WriteScreen alike, so the text
 * returned and the text saved agree. WriteScreen finds the file, reads it and looks for the marker
 * before it replaces anything. Whichever step ends the work becomes a ScreenOutcome, which
 * ScreenNote later puts into words.
 */
#include "setup/screens.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "pollfiles/poll_files.h"
#include "setup/setup_files.h"

namespace {

// What each picture adds to a screen: its button, the number drawn under the button, and
// the mouse field over its menu line.
enum class Piece { kNone, kButton, kLabel, kField };
using PicturePieces = std::array<const char*, 3>;  // indexed by Piece - 1

// A screen line: its fixed commands, then that piece of every picture listed. A line of
// pieces alone ("!") with no picture listed is left out.
struct ScreenLine {
  const char* fixed;
  // With kNone the fixed text goes out even when it is empty, as the first line of both screens
  // is.
  Piece piece = Piece::kNone;
};

struct ScreenDesign {
  const char* file;
  const char* what;  // for the sysop: "menu", "ballot"
  std::span<const ScreenLine> lines;
  // Entry 0 is picture 1. ScreenBytes limits its count to kPollPictures and not to the size of
  // this span, so a design needs that many entries.
  std::span<const PicturePieces> pictures;
};

// Compared as a prefix. In both tables the second line alone starts this way, which puts the
// marker third; another line starting so would get a marker as well.
constexpr const char* kMarkerAfter = "!|*|";  // the marker follows the line that resets

// Order matters: pieces are appended to the line that sets the button style, or the font and
// colour, they are drawn with. The raw string keeps the backslashes that let RIP show an
// exclamation mark as text.
constexpr ScreenLine kMenuLines[] = {
    {""},
    {"!|*|w0000270O02|=00000001|W00|Y00000100|c0F|S0100|S0101|B0000HR9B"},
    {R"(!|Y00000200|c00|@2606TALLYMO\! PICTURE POLL|c0E|@2404TALLYMO\! PICTURE POLL)"},
    {"!|S0100|B000ODJ5L|c08|L000NDK0N|c0F|LDK0NDK5M|L005MDK5M"},
    {"!|S0108|BDS0OHN5L|c0F|LDS0OHN0O|LDS0ODS5L|c08|LDS5LHN5L|LHN0OHN5L|Y00000100|c0E|@FA0UKEYS|"
     "1B00000209AA0200080F000700000407000000|1UEA1CH61Y2E00<>Vote<>V|1UEA2CH62Y2000<>Help<>H|"
     "1UEA3CH63Y2A00<>Redraw<>R|1UEA4CH64Y2900<>Quit<>Q"},
    {"!|S0108|B005UHN8C|c0F|L005UHN5U|L005U008C|c08|L008CHN8C|LHN5UHN8C|Y00000100|c0F|"
     "@0G62View a picture: press its letter, or click it or its menu line."},
    {"!|1B00000209AA0200080F000700000407000000", Piece::kButton},
    {"!|Y00000100|c0B", Piece::kLabel},
    {"!|Y00000100|c0E|@0G7SV vote   H help   R redraw   Q quit"},
    {"!", Piece::kField},
    {"!|#|#|#"},
};

// The letters are the door's keys: H is help, so picture 8 is K.
constexpr PicturePieces kMenuPictures[] = {
    {"1U0O6I1M721T00<>A<>A", "@117A1", "1M00001KDB1X1000000A"},
    {"1U1Y6I2W721U00<>B<>B", "@2B7A2", "1M00001YDB2B1000000B"},
    {"1U386I46721V00<>C<>C", "@3L7A3", "1M00002CDB2P1000000C"},
    {"1U4I6I5G721W00<>D<>D", "@4V7A4", "1M00002QDB331000000D"},
    {"1U5S6I6Q721X00<>E<>E", "@657A5", "1M000034DB3H1000000E"},
    {"1U726I80721Y00<>F<>F", "@7F7A6", "1M00003IDB3V1000000F"},
    {"1U8C6I9A721Z00<>G<>G", "@8P7A7", "1M00003WDB491000000G"},
    {"1U9M6IAK722300<>K<>K", "@9Z7A8", "1M00004ADB4N1000000K"},
    {"1UAW6IBU722100<>I<>I", "@B97A9", "1M00004ODB511000000I"},
    {"1UC66ID4722200<>J<>J", "@CF7A10", "1M000052DB5F1000000J"},
};

// These lines ask for kButton alone, so kBallotPictures leaves the label and field entries null. A
// line with kLabel or kField needs those filled in first.
constexpr ScreenLine kBallotLines[] = {
    {""},
    {"!|*|w0000270O02|=00000001|W00|Y00000100|c0F|S0100|S0101|B0000HR9B"},
    {"!|S010F|B1O0EG38C|c0F|L1O0EG30E|L1O0E1O8C|c08|L1O8CG38C|LG30EG38C|c07|R1U0KFX86"},
    {"!|Y00000300|c07|@6Y0UBALLOT|c01|@6W0SBALLOT"},
    {"!|Y00000100|c00|@3S1YPress the number of the picture you like best.|Y00000100|c00|"
     "@5W2EKey 0 votes for picture 10.|Y00000100|c00|@4S2UQ returns to the menu without a "
     "vote.|Y00000100|c00|@4K3AOnly pictures listed on the menu count."},
    // The button style stays without buttons: the quit button below is drawn in it.
    {"!|1B00000209AA0200080F000700000407000000", Piece::kButton},
    {"!|Y00000100|c04|@505KYour vote counts once and is final."},
    {"!|1U6Y6EAU722900<>Quit to menu<>Q"},
    {"!|#|#|#"},
};

// Key 0 votes for picture 10.
constexpr PicturePieces kBallotPictures[] = {
    {"1U2N463L501D00<>1<>1"},  {"1U3X464V501E00<>2<>2"}, {"1U574665501F00<>3<>3"},
    {"1U6H467F501G00<>4<>4"},  {"1U7R468P501H00<>5<>5"}, {"1U91469Z501I00<>6<>6"},
    {"1UAB46B9501J00<>7<>7"},  {"1UBL46CJ501K00<>8<>8"}, {"1UCV46DT501L00<>9<>9"},
    {"1UE546F3501C00<>10<>0"},
};

// The file name is also the key DesignOf looks for, so the two designs need different names.
constexpr ScreenDesign kMenu{"vote2.rip", "menu", kMenuLines, kMenuPictures};
constexpr ScreenDesign kBallot{"vote5.rip", "ballot", kBallotLines, kBallotPictures};

// For 2 pictures the menu's label line becomes "!|Y00000100|c0B|@117A1|@2B7A2": the fixed part,
// then a bar and the label of each picture in turn.
std::string ScreenBytes(const ScreenDesign& design, int pictures) {
  // Limited before the cast, since a negative count would turn into a huge unsigned one: -1 gives
  // no pictures and 12 gives no more than kPollPictures.
  size_t listed = static_cast<size_t>(std::clamp(pictures, 0, kPollPictures));
  std::string bytes;
  for (const ScreenLine& line : design.lines) {
    std::string text = line.fixed;
    if (line.piece != Piece::kNone) {
      for (size_t n = 0; n < listed; ++n) {
        text += std::string("|") + design.pictures[n][static_cast<int>(line.piece) - 1];
      }
      if (text == "!") continue;
    }
    bytes += text + "\r\n";
    // The marker gets a line of its own, because CarriesMarker compares whole lines when the
    // screen is next rewritten.
    if (text.rfind(kMarkerAfter, 0) == 0) bytes += std::string(kScreenMarker) + "\r\n";
  }
  return bytes;
}

// The marker may stand on any line but must match in full; change one character of it and the
// screen counts as drawn by hand.
bool CarriesMarker(const std::vector<std::string>& lines) {
  return std::find(lines.begin(), lines.end(), kScreenMarker) != lines.end();
}

// Outcomes carry the design's own file name rather than the path found, because DesignOf compares
// against that name.
ScreenOutcome WriteScreen(const ScreenDesign& design, int pictures) {
  std::string path = PlainFilePath(design.file);
  if (path.empty()) return {design.file, ScreenResult::kMissing};
  std::optional<std::vector<std::string>> lines = ReadTextLines(path);
  if (!lines) return {design.file, ScreenResult::kUnreadable};
  // This must come before ReplaceFile, which would otherwise overwrite a sysop's own drawing.
  if (!CarriesMarker(*lines)) return {design.file, ScreenResult::kHandDrawn};
  FileError error = ReplaceFile(path, ScreenBytes(design, pictures));
  return {design.file, error ? ScreenResult::kFailed : ScreenResult::kWritten, error};
}

// A name other than the menu's gives the ballot, so a third design would need its own test here.
const ScreenDesign& DesignOf(const std::string& file) {
  return file == kMenu.file ? kMenu : kBallot;
}

}  // namespace

// The rule for counts lives in ShownPictureCount and is not worked out a second time here.
int ListedPictures(double count) {
  return ShownPictureCount(count);
}

std::string MenuScreen(int pictures) {
  return ScreenBytes(kMenu, pictures);
}

std::string BallotScreen(int pictures) {
  return ScreenBytes(kBallot, pictures);
}

// The menu comes first, in the result and in the writing. Its failure does not stop the ballot, so
// one screen may be new while the other is unchanged.
std::vector<ScreenOutcome> WritePictureScreens(int pictures) {
  return {WriteScreen(kMenu, pictures), WriteScreen(kBallot, pictures)};
}

std::string ScreenNote(const ScreenOutcome& outcome) {
  std::string file = outcome.file, what = DesignOf(outcome.file).what;
  // Without a default case, a compiler can point out a ScreenResult added later and not handled;
  // the return after the switch covers values outside the enum.
  switch (outcome.result) {
    case ScreenResult::kWritten:
      return "";
    case ScreenResult::kHandDrawn:
      return file + " was left alone: the " + what +
             " screen has no tallyset marker line, so it\nis taken as drawn by hand and keeps "
             "the buttons it has.";
    case ScreenResult::kMissing:
      return file + " is not here, so no " + what + " screen was written. Copy it from\n" +
             DoorTemplate() + ".";
    case ScreenResult::kUnreadable:
      return file + " cannot be read, so the " + what + " screen was left as it is.";
    case ScreenResult::kFailed:
      return file + " could not be written: " + FileErrorText(outcome.error) + ".";
  }
  return "";
}
