// The reset's journal and its redo: the ended round copied into history/, then the new one.
#include "pollfiles/reset_journal.h"

#include <vector>

#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/vote_journal.h"

namespace {

constexpr const char* kHistory = "history";
constexpr const char* kHistoryPrefix = "history/";

void ThrowOnFolderError(FileError error) {
  ThrowOnFileError(error, kHistory);
}

// The file's bytes however long it has grown (the log gains a record every logon), read
// in pieces; a Fault naming it when it cannot be read.
std::string WholeFile(const std::string& path, const char* name) {
  FileReader file(path);
  if (!file.IsOpen()) throw Fault{kPathFileAccessError, 0, name};
  std::string bytes;
  for (std::string piece; !(piece = file.Read(1 << 16)).empty();) bytes += piece;
  if (file.Failed()) throw Fault{kPathFileAccessError, 0, name};
  return bytes;
}

std::string NewRoundText(const std::string& name, const ResetJournal& reset) {
  if (name == "tallymo.log") return "LOG reset on " + reset.date + kCrLf;
  if (name == "voters.dat") return std::string("NOBODY") + kCrLf;
  return TalliesText({});
}

bool HasOnly(const std::string& text, const char* allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// A folder the journal may name: history/ and a stamp, so a damaged journal can never
// make the redo remove or fill anything else.
bool IsHistoryFolder(const std::string& folder) {
  return folder.starts_with(kHistoryPrefix) &&
         HasOnly(folder.substr(std::string(kHistoryPrefix).size()), "0123456789-");
}

}  // namespace

std::string ResetCopyFolder(const std::string& folder) {
  return kHistoryPrefix + std::string(".") + folder.substr(std::string(kHistoryPrefix).size()) +
         ".part";
}

ResetJournal PlanReset(const std::string& stamp, const std::string& date) {
  std::string base = kHistoryPrefix + stamp;
  for (int n = 1;; ++n) {
    std::string folder = n == 1 ? base : base + "-" + std::to_string(n);
    if (!PathExists(folder) && !PathExists(ResetCopyFolder(folder))) {
      return ResetJournal{folder, date};
    }
  }
}

std::optional<std::string> UnreadableRoundFile() {
  for (const char* name : kRoundFiles) {
    std::string path = ResolvePath(name);
    if (path.empty()) continue;
    if (!IsPlainFile(path) || !FileReader(path).IsOpen()) return name;
  }
  return std::nullopt;
}

void WriteResetJournal(const ResetJournal& reset) {
  std::string text =
      std::string(kResetJournalMark) + kCrLf + reset.folder + kCrLf + reset.date + kCrLf;
  // Replacing flushes the new file and the directory before it returns.
  ThrowOnFileError(ReplaceFile(PollFilePath(kVoteJournalFile), text), kVoteJournalFile);
}

std::optional<ResetJournal> ReadResetJournal() {
  std::optional<std::vector<std::string>> lines = ReadJournalLines();
  if (!lines || lines->empty() || (*lines)[0] != kResetJournalMark) return std::nullopt;
  if (lines->size() < 3 || !IsHistoryFolder((*lines)[1]) || !HasOnly((*lines)[2], "0123456789-")) {
    throw Fault{kInputPastEnd, 0, kVoteJournalFile};
  }
  return ResetJournal{(*lines)[1], (*lines)[2]};
}

void KeepEndedRound(const ResetJournal& reset) {
  std::string copy = ResetCopyFolder(reset.folder);
  ThrowOnFolderError(MakeFolders(kHistory));
  ThrowOnFolderError(RemoveTree(copy));  // what a holder that died while copying left of it
  ThrowOnFolderError(MakeFolder(copy));
  for (const char* name : kRoundFiles) {
    std::string path = ResolvePath(name);
    if (path.empty()) continue;  // nothing of it to keep
    ThrowOnFileError(ReplaceFile(copy + "/" + name, WholeFile(path, name)), name);
  }
  // The copy is whole on disk before its name says so, and the name before any live file
  // changes: a redo that finds the folder never copies a round it has begun to replace.
  ThrowOnFileError(SyncFile(copy), kHistory);
  ThrowOnFolderError(RenamePath(copy, reset.folder));
  ThrowOnFileError(SyncFile(kHistory), kHistory);
}

void StartNewRound(const ResetJournal& reset) {
  for (const char* name : kRoundFiles) {
    ThrowOnFileError(ReplaceFile(PollFilePath(name), NewRoundText(name, reset)), name);
  }
}

bool UndoReset(const ResetJournal& reset) {
  // Both are this reset's own: the journal names a folder that was not there before it.
  RemoveTree(ResetCopyFolder(reset.folder));
  RemoveTree(reset.folder);
  try {
    RemoveVoteJournal();
    return true;
  } catch (const Fault&) {
    return false;
  }
}

std::optional<std::string> FinishPendingReset() {
  std::optional<ResetJournal> reset = ReadResetJournal();
  if (!reset) return std::nullopt;
  if (!IsFolder(reset->folder)) KeepEndedRound(*reset);
  StartNewRound(*reset);
  RemoveVoteJournal();
  return reset->folder;
}
