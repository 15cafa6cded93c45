// The poll's shared text files: the picture list, the tallies, the voter list, the
// local-display setting and the logon log. The door and tallyset both use them.
#include <optional>
#include <vector>

#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"

namespace {

constexpr int kPictures = kPollPictures;
constexpr size_t kDescriptionWidth = 40;
constexpr size_t kFileNameWidth = 12;

// The lines of a poll file, at least `needed` of them. A missing or short file ends the
// run through the error trap: the poll never checks its files before reading them.
std::vector<std::string> ReadPollFile(const char* name, size_t needed) {
  ReadFailure failure;
  KeptLines lines = ReadKeptTextLines(name, &failure);
  if (!lines) {
    // Looked for only now: a name that is nowhere is not found, one found did not read.
    if (ResolvePath(name).empty()) throw Fault{kFileNotFound, 0, name};
    ThrowOnFileError(failure.error, name);
  }
  if (lines->size() < needed) throw Fault{kInputPastEnd, 0, name};
  return *lines;
}

// A number its field cannot take (an Overflow) is a fault of the file it was read from.
template <typename Read>
auto InFile(const char* name, Read read) {
  try {
    return read();
  } catch (Fault& fault) {
    if (!fault.file) fault.file = name;
    throw;
  }
}

// Cut at `width` or padded with blanks to it.
std::string FixedWidth(const std::string& text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

}  // namespace

void ReadTallies() {
  std::vector<std::string> lines = ReadPollFile("votes.dat", kPictures);
  InFile("votes.dat", [&lines] {
    for (int n = 1; n <= kPictures; ++n) ballot.tallies[n] = NumberField32(lines[n - 1]);
    return 0;
  });
}

namespace {

// The data model holds ten pictures: a count outside 0..10 is taken as the nearest end.
double ClampedPictureCount(double count) {
  if (count > kPictures) return kPictures;
  if (count < 0) return 0;
  return count;
}

}  // namespace

std::string DoorDirectoryProblem(const std::string& folder) {
  for (const char* name : {"sysop.cfg", "votes.dat", "voters.dat"}) {
    if (FileExists(folder + "/" + name)) return "";
  }
  return "not a door directory: no sysop.cfg / votes.dat here";
}

std::string PollFilePath(const std::string& name) {
  std::string path = ResolvePath(name);
  return path.empty() ? name : path;
}

void LoadBallot() {
  ReadTallies();
  std::vector<std::string> lines = ReadPollFile("sysop.cfg", kSysopCfgLines);
  ballot.pictureCount = ClampedPictureCount(NumericValue(lines[0]));
  for (int n = 1; n <= kPictures; ++n) {
    ballot.descriptions[n] = FixedWidth(lines[DescriptionLine(n)], kDescriptionWidth);
    ballot.fileNames[n] = FixedWidth(lines[FileNameLine(n)], kFileNameWidth);
  }
}

bool LocalDisplayShown(const std::string& line) {
  return NumberField16(line) == -1;
}

bool ReadLocalDisplayValue() {
  std::string line = ReadPollFile("ldisplay.dat", 1)[0];
  return InFile("ldisplay.dat", [&line] { return LocalDisplayShown(line); });
}

void AppendToPollLog(const std::string& record) {
  ThrowOnFileError(AppendToFile(PollFilePath("tallymo.log"), record), "tallymo.log");
}

bool HasVoted(const std::string& name) {
  std::string path = ResolvePath("voters.dat");
  if (path.empty()) throw Fault{kFileNotFound, 0, "voters.dat"};
  // The list grows by a line a voter, so it is read to its end, not to the text bound.
  bool found = false, first = true;
  ReadFailure failure;
  bool read = ForEachTextLine(
      path,
      [&](const std::string& line) {
        // The reader drops a byte-order mark from the first line, so a name that begins
        // with those bytes and opened the list is found without them.
        std::string voter = UpperCase(Trim(line));
        found = voter == name || (first && voter == WithoutByteOrderMark(name));
        first = false;
        return !found;
      },
      &failure);
  if (!read) ThrowOnFileError(failure.error, "voters.dat");
  return found;
}

std::string TalliesText(const std::array<int32_t, 11>& tallies) {
  std::string text;
  for (int n = 1; n <= kPictures; ++n) text += std::to_string(tallies[n]) + kCrLf;
  return text;
}

std::string VoterLine(const std::string& path, uint64_t listSize, const std::string& name) {
  std::string line = name + kCrLf;
  if (listSize == 0) return line;
  ReadFailure failure;
  std::optional<std::string> last = ReadFileRange(path, listSize - 1, 1, &failure);
  if (!last) ThrowOnFileError(failure.error, "voters.dat");
  if (last->empty() || last->back() != '\n') line = kCrLf + line;
  return line;
}

uint64_t VoterListSize(const std::string& path) {
  if (!FileExists(path)) return 0;
  std::optional<uint64_t> size = PlainFileSize(path);
  if (!size) throw Fault{kPathFileAccessError, 0, "voters.dat"};
  return *size;
}

void AddVoter(const std::string& name) {
  std::string path = PollFilePath("voters.dat");
  ThrowOnFileError(AppendToFile(path, VoterLine(path, VoterListSize(path), name)), "voters.dat");
}

void StoreTallies() {
  ThrowOnFileError(ReplaceFile(PollFilePath("votes.dat"), TalliesText(ballot.tallies)),
                   "votes.dat");
  ReadTallies();
}

int ShownPictureCount(double count) {
  int shown = 0;
  while (shown < kPollPictures && shown + 1 <= count) ++shown;
  return shown;
}
