#include "setup/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/fault.h"
#include "base/text.h"
#include "platform/files.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/reset_journal.h"
#include "pollfiles/vote_journal.h"
#include "setup/setup_files.h"

namespace {

using Problems = std::vector<CheckProblem>;

constexpr size_t kPollNameWidth = 12;  // the poll opens a picture under 12 characters
const char* const kScreens[] = {"vote1.rip", "vote2.rip", "vote4.rip", "vote5.rip",
                                "vote6.rip", "vote7.rip", "vote9.rip"};
const char* kResetFix = "run tallyset --reset: it starts a new round and writes both files.";

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The lines of a file the door reads, or nothing (with the problem noted).
std::optional<std::vector<std::string>> LinesOf(const std::string& name, size_t needed,
                                                const std::string& fix, Problems& problems) {
  std::string path = ResolvePath(name);
  std::optional<std::vector<std::string>> lines;
  if (path.empty()) {
    problems.push_back({name + " is missing.", fix});
  } else if (!IsPlainFile(path) || !(lines = ReadTextLines(path))) {
    problems.push_back({name + " is not a regular file that can be read.", fix});
  } else if (lines->size() < needed) {
    problems.push_back({name + " has " + std::to_string(lines->size()) + " of the " +
                            std::to_string(needed) + " lines the door reads.",
                        fix});
    lines.reset();
  }
  return lines;
}

// A RIP terminal takes a command line only right after a line end, and runs it only when
// its own line has ended.
void CheckRipForm(const std::string& name, const std::string& path, Problems& problems) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return;
  bool emptyFirst = bytes->starts_with("\r\n") || bytes->starts_with("\n");
  if (!emptyFirst) {
    problems.push_back({name + " does not begin with an empty line: a RIP terminal would show "
                               "its first line as text.",
                        "add an empty line (CR LF) at the start of " + name + "."});
  }
  bool crLf = !bytes->empty() && bytes->back() == '\n';
  for (size_t at = bytes->find('\n'); crLf && at != std::string::npos;
       at = bytes->find('\n', at + 1)) {
    crLf = at > 0 && (*bytes)[at - 1] == '\r';
  }
  if (!crLf && !bytes->empty()) {
    problems.push_back({name + " has lines that do not end in CR LF: a RIP terminal would not "
                               "draw them.",
                        "end every line of " + name +
                            ", the last one too, with CR LF (e.g. "
                            "unix2dos " +
                            name + ")."});
  }
}

void CheckScreens(Problems& problems) {
  for (const char* screen : kScreens) {
    std::string path = ResolvePath(screen);
    if (!IsPlainFile(path)) {
      problems.push_back({std::string(screen) + " (a screen of the door) is missing.",
                          std::string("copy ") + screen + " from " + DoorTemplate() + "."});
    } else {
      CheckRipForm(screen, path, problems);
    }
  }
}

std::string PictureLabel(int n) {
  return "picture " + std::to_string(n);
}

void CheckPicture(int n, const std::string& line, Problems& problems) {
  std::string whole = Trim(line), opened = Trim(LeftText(line, kPollNameWidth));
  std::string pick = "choose it again with tallyset (menu item 2).";
  if (whole != opened) {
    problems.push_back(
        {PictureLabel(n) + "'s file name " + Quoted(whole) +
             " is longer than 12 characters; the poll cuts it to " + Quoted(opened) + ".",
         "rename the file to at most 12 characters in the door directory and " + pick});
    return;
  }
  std::string path = ResolvePath(opened);
  if (!IsPlainFile(path)) {
    problems.push_back({PictureLabel(n) + "'s file " + Quoted(opened) + " is missing.",
                        "put " + opened + " in the door directory, or " + pick});
    return;
  }
  CheckRipForm(opened, path, problems);
}

std::string ListedText(const std::vector<int>& listed) {
  if (listed.empty()) return "no picture is listed";
  std::string text = listed.size() == 1 ? "picture " : "pictures ";
  for (size_t i = 0; i < listed.size(); ++i) text += (i ? ", " : "") + std::to_string(listed[i]);
  return text + (listed.size() == 1 ? " is listed" : " are listed");
}

void CheckPictureList(Problems& problems) {
  auto lines = LinesOf("sysop.cfg", 1 + 2 * kPollPictures,
                       "copy the sample sysop.cfg from " + DoorTemplate() +
                           " and set it up with tallyset (menu item 2).",
                       problems);
  if (!lines) return;
  double count = NumericValue((*lines)[0]);
  std::vector<int> listed;
  for (int n = 1; n <= kPollPictures; ++n) {
    if (!Trim((*lines)[kPollPictures + n]).empty()) listed.push_back(n);
  }
  bool fromOne = static_cast<double>(listed.size()) == count &&
                 (listed.empty() || listed.back() == static_cast<int>(listed.size()));
  if (!fromOne) {
    problems.push_back({"the picture count in sysop.cfg is " + Trim((*lines)[0]) + ", but " +
                            ListedText(listed) + ".",
                        "list the pictures from picture 1 on without gaps and set the count "
                        "to their number (tallyset menu item 2)."});
  }
  for (int n : listed) {
    if (n <= count) CheckPicture(n, (*lines)[kPollPictures + n], problems);
  }
}

void CheckPollFiles(Problems& problems) {
  LinesOf("votes.dat", kPollPictures, kResetFix, problems);
  LinesOf("voters.dat", 0, kResetFix, problems);
  LinesOf("ldisplay.dat", 1,
          "create it holding -1 (local display on) or 0 (off): printf -- '-1\\r\\n' > "
          "ldisplay.dat",
          problems);
}

// Whether the door may write `path`. Run as root, tallyset could write anything, so it
// judges for the owner of the door directory, the user the BBS runs the door as.
bool DoorCanWrite(const std::string& path) {
  if (geteuid() != 0) return access(path.c_str(), W_OK) == 0;
  struct stat file {
  }, directory{};
  if (stat(path.c_str(), &file) != 0 || stat(".", &directory) != 0) return false;
  return (file.st_uid == directory.st_uid && (file.st_mode & S_IWUSR)) ||
         (file.st_gid == directory.st_gid && (file.st_mode & S_IWGRP)) || (file.st_mode & S_IWOTH);
}

void CheckWritable(Problems& problems) {
  if (!DoorCanWrite(".")) {
    problems.push_back(
        {"the door directory cannot be written: the door replaces votes.dat "
         "and creates tallymo.lck and, for every vote, tallymo.jnl there.",
         "make the directory writable for the user the BBS runs the door as."});
  }
  for (const char* name : {"votes.dat", "voters.dat", "tallymo.log", kPollLockFile, "VESTRL.ERR"}) {
    std::string path = ResolvePath(name);
    if (!IsPlainFile(path) || DoorCanWrite(path)) continue;
    problems.push_back({std::string(name) + " cannot be written by the door.",
                        std::string("give the user the BBS runs the door as write access "
                                    "(e.g. chmod u+w ") +
                            path + ", or chown it to that user)."});
  }
}

void CheckDropFileFolder(const std::string& line, Problems& problems) {
  std::string path = Trim(line);
  size_t slash = path.rfind('/');
  // A folder that names the node through the environment is known only to the BBS.
  if (slash == std::string::npos || path.find('%') != std::string::npos) return;
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  std::string found = ResolvePath(folder);
  if (!found.empty() && stat(found.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
  problems.push_back({"the drop file's folder " + folder + " (tallymo.cfg line 1) does not exist.",
                      "correct line 1 with tallyset (menu item 3), or create the folder."});
}

void CheckDoorConfig(Problems& problems) {
  auto lines = LinesOf("tallymo.cfg", 4,
                       "copy the sample tallymo.cfg from " + DoorTemplate() +
                           " and set it up with tallyset (menu item 3).",
                       problems);
  if (lines) CheckDropFileFolder((*lines)[0], problems);
}

// A reset a killed tallyset left: --check is a holder of the lock like any other and
// finishes it when the lock is free.
std::string FinishedResetFix() {
  try {
    PollLock lock(0, nullptr);
    if (!lock.Held()) return "the next door or tallyset to take the poll's lock finishes it.";
    return "nothing to do by hand: it is finished now; the round it ended is kept in " +
           lock.FinishedReset() + ".";
  } catch (const Fault& fault) {
    std::string file = fault.file ? fault.file : "a poll file";
    return "it could not be finished (" + file + ": " + FileErrorText(fault.code) +
           "); mend that, then run tallyset --check again.";
  }
}

void CheckJournal(Problems& problems) {
  try {
    if (ReadResetJournal()) {
      problems.push_back(
          {"a reset was left unfinished: tallyset ended in the middle of it.", FinishedResetFix()});
      return;
    }
    if (!ReadVoteJournal()) return;
    problems.push_back({"a vote journal is unfinished: a door ended in the middle of a vote.",
                        "nothing to do by hand: the next vote or tallyset --reset finishes it."});
  } catch (const Fault&) {
    // A damaged journal is never guessed at: every vote and reset stops on it.
    problems.push_back({"tallymo.jnl is damaged: votes and resets stop on it.",
                        "look over votes.dat and voters.dat, then move tallymo.jnl away."});
  }
}

void CheckLock(Problems& problems) {
  if (std::optional<int> holder = PollLockHolder()) {
    std::string pid = std::to_string(*holder);
    problems.push_back({"tallymo.lck is held by process " + pid + ": votes and resets wait.",
                        "a vote holds it only for a moment; if it stays held, see whether "
                        "process " +
                            pid + " is stuck and end it."});
  }
  if (VoteJournalPending()) CheckJournal(problems);
}

}  // namespace

std::vector<CheckProblem> CheckDoorDirectory() {
  Problems problems;
  CheckPictureList(problems);
  CheckScreens(problems);
  CheckPollFiles(problems);
  CheckWritable(problems);
  CheckDoorConfig(problems);
  CheckLock(problems);
  return problems;
}

std::string CheckReport(const std::vector<CheckProblem>& problems) {
  std::string text;
  for (const CheckProblem& found : problems) {
    text += "Problem: " + found.problem + "\n    Fix: " + found.fix + "\n";
  }
  if (problems.empty()) return "No problems found.\n";
  size_t count = problems.size();
  return text + std::to_string(count) + (count == 1 ? " problem" : " problems") + " found.\n";
}
