#include "setup/reset.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base/fault.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/vote_journal.h"
#include "setup/setup_files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrLf = "\r\n";
// The files a round consists of, in the order a reset rewrites them: the tallies before
// the voter list, so a reset cut short leaves old voters barred from zero tallies (a vote
// lost) rather than free to vote again on the old counts (a vote counted twice).
const std::vector<std::string> kRoundFiles = {"votes.dat", "voters.dat", "tallymo.log"};

std::string Stamp(const std::tm& now, const char* format) {
  char text[32];
  std::strftime(text, sizeof text, format, &now);
  return text;
}

std::string Failed(const std::string& name, int code) {
  return name + " could not be written: " + FileErrorText(code) + ".";
}

// A new folder under history/ for this round; "" (with `reason`) when none could be made.
std::string MakeHistoryFolder(const std::tm& now, std::string& reason) {
  std::string base = "history/" + Stamp(now, "%Y-%m-%d-%H%M%S");
  std::error_code error;
  fs::create_directories("history", error);
  for (int n = 1; !error; ++n) {
    std::string folder = n == 1 ? base : base + "-" + std::to_string(n);
    if (fs::create_directory(folder, error)) return folder;
  }
  reason = "the history folder could not be made: " + error.message() + ".";
  return "";
}

// The file's bytes however long it has grown (the log gains a record every logon), read
// in pieces; nullopt when it cannot be read.
std::optional<std::string> WholeFile(const std::string& path) {
  FileReader file(path);
  if (!file.IsOpen()) return std::nullopt;
  std::string bytes;
  for (std::string piece; !(piece = file.Read(1 << 16)).empty();) bytes += piece;
  if (file.Failed()) return std::nullopt;
  return bytes;
}

// Copies the round's files that exist into `folder`; false (with `reason`) on a failure.
bool KeepRound(const std::string& folder, std::string& reason) {
  for (const std::string& name : kRoundFiles) {
    std::string path = ResolvePath(name);
    if (path.empty()) continue;  // nothing of it to keep
    std::optional<std::string> bytes;
    if (IsPlainFile(path)) bytes = WholeFile(path);
    if (!bytes) {
      reason = name + " is not a regular file that can be read; nothing was reset.";
      return false;
    }
    if (FileError error = ReplaceFile(folder + "/" + name, *bytes)) {
      reason = "the copy in " + folder + " failed (" + Failed(name, error) + ") Nothing was reset.";
      return false;
    }
  }
  return true;
}

std::string NewRoundText(const std::string& name, const std::tm& now) {
  if (name == "tallymo.log") return "LOG reset on " + PollDate(now) + kCrLf;
  if (name == "voters.dat") return std::string("NOBODY") + kCrLf;
  return TalliesText({});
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

ResetOutcome ResetUnderLock(const std::tm& now) {
  ResetOutcome outcome;
  outcome.historyDir = MakeHistoryFolder(now, outcome.reason);
  if (outcome.historyDir.empty() || !KeepRound(outcome.historyDir, outcome.reason)) {
    return outcome;
  }
  std::string doneSoFar;
  for (const std::string& name : kRoundFiles) {
    if (FileError error = ReplaceFile(PollFilePath(name), NewRoundText(name, now))) {
      outcome.reason = Failed(name, error) +
                       (doneSoFar.empty() ? " Nothing was reset." : doneSoFar + " was reset.");
      return outcome;
    }
    doneSoFar += (doneSoFar.empty() ? "" : ", ") + name;
  }
  outcome.done = true;
  return outcome;
}

}  // namespace

std::string PollDate(const std::tm& now) {
  return Stamp(now, "%m-%d-%Y");
}

ResetOutcome ResetPoll(const std::tm& now, const std::function<void(double)>& pause) {
  try {
    PollLock lock(kResetLockPatienceSeconds, pause);
    if (!lock.Held()) return ResetOutcome{false, BusyReason(), ""};
    return ResetUnderLock(now);
  } catch (const Fault& fault) {
    std::string file = fault.file ? std::string(" (") + fault.file + ")" : "";
    return ResetOutcome{
        false, "the poll's lock or vote journal" + file + ": " + FileErrorText(fault.code) + ".",
        ""};
  }
}
