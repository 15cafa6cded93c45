// The poll's shared text files: the picture list, the tallies, the voter list, the
// local-display setting and the logon log. The door and tallyset both use them.
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/vote_journal.h"

namespace {

constexpr int kPictures = kPollPictures;
constexpr size_t kDescriptionWidth = 40;
constexpr size_t kFileNameWidth = 12;

// The error number for a file that exists but could not be read.
int16_t ReadErrorCode(int err) {
  return static_cast<int16_t>(err != 0 ? FileErrorFromErrno(err) : kPathFileAccessError);
}

// The lines of a poll file, at least `needed` of them. A missing or short file ends the
// run through the error trap: the poll never checks its files before reading them.
std::vector<std::string> ReadPollFile(const char* name, size_t needed) {
  std::string path = ResolvePath(name);
  if (path.empty()) throw Fault{kFileNotFound, 0, name};
  errno = 0;
  std::optional<std::vector<std::string>> lines = ReadTextLines(path);
  if (!lines) throw Fault{ReadErrorCode(errno), 0, name};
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

// The name a poll file has on disk: as written, else a case-insensitive match; a file
// that does not exist yet is created under the name as written.
std::string DoorDirectoryProblem(const std::string& folder) {
  if (FileExists(folder + "/sysop.cfg") || FileExists(folder + "/votes.dat")) return "";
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
  errno = 0;
  bool read = ForEachTextLine(path, [&](const std::string& line) {
    // The reader drops a byte-order mark from the first line, so a name that begins with
    // those bytes and opened the list is found without them.
    std::string voter = UpperCase(Trim(line));
    found = voter == name || (first && voter == WithoutByteOrderMark(name));
    first = false;
    return !found;
  });
  if (!read) throw Fault{ReadErrorCode(errno), 0, "voters.dat"};
  return found;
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

namespace {

// A name the voter list can hold as one line.
bool IsPollName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  }
  return true;
}

}  // namespace

VoteResult RecordVote(int picture, const std::string& name, double patienceSeconds,
                      const std::function<void(double seconds)>& pause) {
  if (picture < 1 || picture > kPictures) throw Fault{kSubscriptOutOfRange, 0};
  if (!IsPollName(name)) throw Fault{kIllegalFunctionCall, 0};
  PollLock lock(patienceSeconds, pause);
  if (!lock.Held()) return VoteResult::kBusy;
  // Another node may have counted votes, or this name, since this session last looked.
  if (HasVoted(name)) return VoteResult::kAlreadyVoted;
  ReadTallies();
  if (ballot.tallies[picture] == INT32_MAX) throw Fault{kOverflow, 0, "votes.dat"};
  VoteJournal vote;
  vote.name = name;
  vote.tallies = ballot.tallies;
  vote.tallies[picture] += 1;
  vote.votersSize = VoterListSize(PollFilePath("voters.dat"));
  WriteVoteJournal(vote);
  try {
    ApplyVote(vote);
  } catch (const Fault&) {
    // Counted whole or not at all: with a file not written, the name comes off the list
    // again so the caller is not barred from a vote that never counted.
    UndoVote(vote);
    throw;
  }
  RemoveVoteJournal();
  ballot.tallies = vote.tallies;
  ReadTallies();
  return VoteResult::kCounted;
}

int ShownPictureCount(double count) {
  int shown = 0;
  while (shown < kPollPictures && shown + 1 <= count) ++shown;
  return shown;
}
