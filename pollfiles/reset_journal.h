// A reset ends a round: it keeps votes.dat, voters.dat and tallymo.log in a new folder
// under history/ and starts the next round in their place. It is one transaction like a
// vote, under the poll lock and journalled in the same tallymo.jnl (its first line "RESET"),
// so a holder that dies at any point leaves the old round or the new one for the next
// holder, never a mix. The ended round is copied into a hidden folder that is renamed to
// its own name only once it is whole; the live files change only after that.
#pragma once

#include <optional>
#include <string>

struct ResetJournal {
  std::string folder;  // "history/<yyyy-mm-dd-hhmmss>[-n]": where the ended round is kept
  std::string date;    // mm-dd-yyyy, for the new log's "LOG reset on" line
};

// The round's files in the order a reset rewrites them.
inline constexpr const char* kRoundFiles[] = {"votes.dat", "voters.dat", "tallymo.log"};

// The hidden folder the ended round is copied into before it is renamed to `folder`.
std::string ResetCopyFolder(const std::string& folder);
// A reset for `stamp` (yyyy-mm-dd-hhmmss) and `date`: the first folder of
// history/<stamp>, history/<stamp>-2, ... that is not there yet (nor its copy folder).
ResetJournal PlanReset(const std::string& stamp, const std::string& date);
// The first round file that is there but is no regular file that can be read, if any: a
// reset would stop on it, so it is refused before anything is written.
std::optional<std::string> UnreadableRoundFile();

// Writes the journal durably (a Fault naming tallymo.jnl when that fails).
void WriteResetJournal(const ResetJournal& reset);
// The reset journal left waiting; nullopt when there is none or the journal is a vote's.
// A damaged one is a Fault: a folder it names is never guessed at.
std::optional<ResetJournal> ReadResetJournal();

// Copies the round's files that exist into the copy folder (made afresh) and renames it
// to the journal's folder, durably. A Fault (naming the file or "history") when a copy
// cannot be made; the live files are untouched then.
void KeepEndedRound(const ResetJournal& reset);
// Replaces the round's files by a new round's: tallies of zero, NOBODY, the log's first
// line. Running it again gives the same files. A Fault naming the file that failed.
void StartNewRound(const ResetJournal& reset);
// Takes back a reset whose copy failed: the copy folder (or the folder it became) and the
// journal go. False when
// the journal could not be removed (the next holder will then finish the reset).
bool UndoReset(const ResetJournal& reset);

// Finishes a reset that a holder of the lock left journalled: keeps the ended round when
// its folder is not there yet, starts the new one and removes the journal. The folder it
// kept the round in; nullopt when no reset was waiting.
std::optional<std::string> FinishPendingReset();
