// A vote changes two files, voters.dat and votes.dat. Its journal (tallymo.jnl) is written
// durably before either is touched and removed once both are, so a holder of the poll
// lock that dies in between leaves the vote for the next holder to finish. Everything here
// runs under the poll lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VoteJournal {
  uint64_t votersSize = 0;            // the size of voters.dat before the name was added
  std::string name;                   // the voter, as voters.dat gets it
  std::array<int32_t, 11> tallies{};  // [1..10]: votes.dat with the vote counted
};

// The first line of a reset's journal (a vote's begins with a size): the one journal file
// holds either, as only one change is ever under way.
inline constexpr const char* kResetJournalMark = "RESET";
// The journal's lines; nullopt when there is none, a Fault when it cannot be read.
std::optional<std::vector<std::string>> ReadJournalLines();

// Writes the journal and flushes it and the directory to disk (a Fault when that fails).
void WriteVoteJournal(const VoteJournal& vote);
// The vote journal left waiting, nullopt when there is none or the journal is a reset's;
// a damaged one is a Fault.
std::optional<VoteJournal> ReadVoteJournal();
// Brings voters.dat and votes.dat to the state the journal records; running it again, or
// after part of it ran, gives the same files. A Fault when a file cannot be written.
void ApplyVote(const VoteJournal& vote);
// Takes back a vote whose ApplyVote failed, so the caller is not barred by an uncounted
// vote: the name comes off voters.dat again (votes.dat was not replaced) and the journal
// goes. When the name cannot be taken off, the journal stays for the next holder.
void UndoVote(const VoteJournal& vote);
void RemoveVoteJournal();

// Finishes a vote a crashed holder left journalled, if there is one.
void FinishPendingVote();
// Removes the temporary files (".<name>.tmp-<pid>") of the poll's files whose process is
// gone; nothing else in the directory is touched.
void RemoveStaleTemporaries();
