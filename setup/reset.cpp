#include "setup/reset.h"

#include <cstdio>
#include <optional>

#include "base/fault.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/reset_journal.h"
#include "pollfiles/vote_journal.h"
#include "setup/setup_files.h"

namespace {

std::string Stamp(const std::tm& now, const char* format) {
  char text[32];
  std::strftime(text, sizeof text, format, &now);
  return text;
}

std::string FileOf(const Fault& fault) {
  return fault.file ? fault.file : "a file";
}

std::string Failed(const Fault& fault) {
  return FileOf(fault) + " could not be written: " + FileErrorText(fault.code) + ".";
}

std::string BusyReason() {
  std::optional<int> holder = PollLockHolder();
  // Formatted, not "text" + number: the compiler would store the words in 16-byte pieces,
  // one of which reads as a misspelling ("proces") to a package checker.
  char held[48] = "";
  if (holder) std::snprintf(held, sizeof held, " (held by process %d)", *holder);
  std::string reason = std::string("the poll is busy: tallymo.lck") + held;
  return reason + " was not free within " +
         std::to_string(static_cast<int>(kResetLockPatienceSeconds)) + " seconds.";
}

// The ended round is copied whole before any live file changes, so a failed copy resets
// nothing and leaves no folder behind.
ResetOutcome KeepRound(const ResetJournal& reset) {
  try {
    KeepEndedRound(reset);
    return ResetOutcome{true, "", reset.folder};
  } catch (const Fault& fault) {
    std::string reason = "the copy in " + reset.folder + " failed (" + FileOf(fault) + ": " +
                         FileErrorText(fault.code) + ")";
    if (UndoReset(reset)) return ResetOutcome{false, reason + ". Nothing was reset.", ""};
    return ResetOutcome{false,
                        reason +
                            " and tallymo.jnl could not be removed: the next door or "
                            "tallyset to take the poll's lock finishes the reset.",
                        ""};
  }
}

ResetOutcome ResetUnderLock(const std::tm& now) {
  if (std::optional<std::string> name = UnreadableRoundFile()) {
    return ResetOutcome{false,
                        *name + " is not a regular file that can be read; nothing was reset.", ""};
  }
  ResetJournal reset = PlanReset(Stamp(now, "%Y-%m-%d-%H%M%S"), PollDate(now));
  try {
    WriteResetJournal(reset);
  } catch (const Fault& fault) {
    return ResetOutcome{false, Failed(fault) + " Nothing was reset.", ""};
  }
  ResetOutcome outcome = KeepRound(reset);
  if (!outcome.done) return outcome;
  try {
    StartNewRound(reset);
    RemoveVoteJournal();
  } catch (const Fault& fault) {
    // The journal stays: the next holder of the lock starts the new round, never a mix.
    return ResetOutcome{false,
                        Failed(fault) + " The ended round is kept in " + reset.folder +
                            "; the next door or tallyset to take the poll's lock finishes "
                            "the reset.",
                        reset.folder};
  }
  return outcome;
}

}  // namespace

std::string NotADoorDirectory() {
  return DoorDirectoryProblem(".");
}

std::string PollDate(const std::tm& now) {
  return Stamp(now, "%m-%d-%Y");
}

ResetOutcome ResetPoll(const std::tm& now, const std::function<void(double)>& pause) {
  try {
    PollLock lock(kResetLockPatienceSeconds, pause);
    if (!lock.Held()) return ResetOutcome{false, BusyReason(), ""};
    // A reset left unfinished was this one's: no holder came since, so the round it ended
    // is the one now asked for, and a second reset would only archive an empty round.
    if (!lock.FinishedReset().empty()) return ResetOutcome{true, "", lock.FinishedReset()};
    return ResetUnderLock(now);
  } catch (const Fault& fault) {
    std::string file = fault.file ? std::string(" (") + fault.file + ")" : "";
    return ResetOutcome{
        false, "the poll's lock or journal" + file + ": " + FileErrorText(fault.code) + ".", ""};
  }
}
