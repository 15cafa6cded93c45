// The vote journal and the redo that finishes a vote a crashed holder of the lock left.
#include "pollfiles/vote_journal.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"

namespace {

constexpr size_t kJournalLines = 2 + kPollPictures;

// The poll's files, whose temporaries the lock holder may clear away.
constexpr const char* kPollFileNames[] = {"sysop.cfg",    "votes.dat",   "voters.dat",
                                          "ldisplay.dat", "tallymo.log", kVoteJournalFile};

constexpr const char* kVoterList = "voters.dat";

// An append is on disk before the journal that promises it goes.
void SyncVoterList(const std::string& path) {
  ThrowOnFileError(SyncFile(path), kVoterList);
}

// True when what follows the recorded size is this vote's own line, a part of it (an
// append torn by a power loss) or nothing: then the list may be cut back to that size.
// Anything else is a hand edit made since, which is never cut through. Only the list's
// end is read: it grows by a line a voter and has no bound.
bool OwnTail(const std::string& path, const VoteJournal& vote) {
  uint64_t size = VoterListSize(path);
  if (size < vote.votersSize) return false;
  std::string line = VoterLine(path, vote.votersSize, vote.name);
  if (size - vote.votersSize > line.size()) return false;
  ReadFailure failure;
  std::optional<std::string> tail = ReadFileRange(path, vote.votersSize, line.size(), &failure);
  if (!tail) ThrowOnFileError(failure.error, kVoterList);
  return line.compare(0, tail->size(), *tail) == 0;
}

// voters.dat as the journal promises it: the name added exactly once.
void ApplyVoter(const VoteJournal& vote) {
  std::string path = PollFilePath(kVoterList);
  if (OwnTail(path, vote)) {
    std::string line = VoterLine(path, vote.votersSize, vote.name);
    uint64_t size = VoterListSize(path);
    if (size == vote.votersSize + line.size()) return SyncVoterList(path);
    if (size > vote.votersSize) {
      ThrowOnFileError(TruncateFile(path, vote.votersSize), kVoterList);
    }
    ThrowOnFileError(AppendToFile(path, line), kVoterList);
  } else {
    if (FileExists(path) && HasVoted(vote.name)) return SyncVoterList(path);
    ThrowOnFileError(AppendToFile(path, VoterLine(path, VoterListSize(path), vote.name)),
                     kVoterList);
  }
  SyncVoterList(path);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void WriteVoteJournal(const VoteJournal& vote) {
  std::string text = std::to_string(vote.votersSize) + kCrLf + vote.name + kCrLf;
  text += TalliesText(vote.tallies);
  // Replacing flushes the new file and the directory before it returns.
  ThrowOnFileError(ReplaceFile(PollFilePath(kVoteJournalFile), text), kVoteJournalFile);
}

std::optional<std::vector<std::string>> ReadJournalLines() {
  std::string path = ResolvePath(kVoteJournalFile);
  if (path.empty()) return std::nullopt;
  ReadFailure failure;
  std::optional<std::vector<std::string>> lines = ReadTextLines(path, &failure);
  if (!lines) ThrowOnFileError(failure.error, kVoteJournalFile);
  return lines;
}

std::optional<VoteJournal> ReadVoteJournal() {
  std::optional<std::vector<std::string>> lines = ReadJournalLines();
  if (!lines) return std::nullopt;
  if (!lines->empty() && (*lines)[0] == kResetJournalMark) return std::nullopt;
  // The journal only ever appears whole (it is renamed into place): anything short of its
  // lines or its size is damage, and guessing at a vote would be worse than stopping.
  const std::string& size = lines->size() > 0 ? (*lines)[0] : "";
  if (lines->size() < kJournalLines || !AllDigits(size) || size.size() > 18 ||
      (*lines)[1].empty()) {
    throw Fault{kInputPastEnd, 0, kVoteJournalFile};
  }
  VoteJournal vote;
  std::from_chars(size.data(), size.data() + size.size(), vote.votersSize);
  vote.name = (*lines)[1];
  for (int n = 1; n <= kPollPictures; ++n) vote.tallies[n] = NumberField32((*lines)[1 + n]);
  return vote;
}

void ApplyVote(const VoteJournal& vote) {
  ApplyVoter(vote);
  ThrowOnFileError(ReplaceFile(PollFilePath("votes.dat"), TalliesText(vote.tallies)), "votes.dat");
}

void UndoVote(const VoteJournal& vote) {
  try {
    std::string path = PollFilePath(kVoterList);
    if (!OwnTail(path, vote)) return;
    if (VoterListSize(path) > vote.votersSize) {
      ThrowOnFileError(TruncateFile(path, vote.votersSize), kVoterList);
    }
    SyncVoterList(path);
    RemoveVoteJournal();
  } catch (const Fault&) {
    // The journal stays: the next holder counts the vote rather than lose it.
  }
}

void RemoveVoteJournal() {
  std::string path = ResolvePath(kVoteJournalFile);
  if (path.empty()) return;
  ThrowOnFileError(RemoveFile(path), kVoteJournalFile);
}

void FinishPendingVote() {
  std::optional<VoteJournal> vote = ReadVoteJournal();
  if (!vote) return;
  ApplyVote(*vote);
  RemoveVoteJournal();
}

void RemoveStaleTemporaries() {
  RemoveDeadReplacementTemporaries("", {std::begin(kPollFileNames), std::end(kPollFileNames)});
}
