/*
 * Inspects the current directory as a poll door would use it and reports what stands in the door's
 * way, each finding with a remedy. CheckDoorDirectory runs the checks in a fixed order over one
 * shared list; a check appends to it and returns, so a failed check does not keep the later ones
 * from running. File names go through ResolvePath before a file is looked at. The lock check
 * stands last because it can change files: it may finish a reset that was left half done.
 * CheckReport then turns the list into text, with notes shown but not counted.
 */
#include "setup/check.h"

#include <algorithm>
#include <optional>

#include "base/fault.h"
#include "base/text.h"
#include "dropfile/pcboard.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"
#include "pollfiles/reset_journal.h"
#include "pollfiles/vote_journal.h"
#include "setup/setup_files.h"

namespace {

using Problems = std::vector<CheckProblem>;

// CheckPicture cuts each listed name to this width, and a name that changes under the cut is
// reported.
constexpr size_t kPollNameWidth = 12;
// Counted from 1, as a sysop counts lines; the code that reads it subtracts 1 and takes element
// 28.
constexpr int kUsersFileLine =
    29;  // PCBOARD.DAT's line naming the user file  // the poll opens a picture under 12 characters
const char* const kScreens[] = {"vote1.rip", "vote2.rip", "vote4.rip", "vote5.rip",
                                "vote6.rip", "vote7.rip", "vote9.rip"};
const char* kResetFix = "run tallyset --reset: it starts a new round and writes both files.";

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The lines of a file the door reads, or nothing (with the problem noted).
std::optional<std::vector<std::string>> LinesOf(const std::string& name, size_t needed,
                                                const std::string& fix, Problems& problems) {
  // An empty result means that no such file was found, which is reported apart from a file that
  // exists but is a folder, a device or unreadable.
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
    // Dropping the short list lets callers index up to needed - 1 without a further size check.
    // With needed 0, as for voters.dat, even an empty file passes.
    lines.reset();
  }
  return lines;
}

// A RIP terminal takes a command line only right after a line end, and runs it only when
// its own line has ended.
void CheckRipForm(const std::string& name, const std::string& path, Problems& problems) {
  // A file that cannot be read is passed over without a finding.
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return;
  // A bare LF counts as an empty first line here; the test for line ends below still reports it,
  // so such a file gets one finding and not two.
  bool emptyFirst = bytes->starts_with("\r\n") || bytes->starts_with("\n");
  if (!emptyFirst) {
    problems.push_back({name + " does not begin with an empty line: a RIP terminal would show "
                               "its first line as text.",
                        "add an empty line (CR LF) at the start of " + name + "."});
  }
  // The last byte must be LF, so an unfinished last line fails at once. The loop then wants a CR
  // before every LF and stops at the first one without it. In CR LF A B C LF the LF at 1 follows
  // the CR at 0, but the LF at 5 follows C, so the file is reported.
  bool crLf = !bytes->empty() && bytes->back() == '\n';
  for (size_t at = bytes->find('\n'); crLf && at != std::string::npos;
       at = bytes->find('\n', at + 1)) {
    crLf = at > 0 && (*bytes)[at - 1] == '\r';
  }
  // An empty file has already been reported for its missing empty first line, so it is not
  // reported again for its line ends.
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
  // The cut is made on the line as written and trimmed afterwards, so leading blanks use up part
  // of the 12 places. LONGPICTURE1.RIP is cut to LONGPICTURE1 and differs from the whole name;
  // trailing blanks make no difference.
  std::string whole = Trim(line), opened = Trim(LeftText(line, kPollNameWidth));
  std::string pick = "choose it again with tallyset (menu item 2).";
  if (whole != opened) {
    problems.push_back(
        {PictureLabel(n) + "'s file name " + Quoted(whole) +
             " is longer than 12 characters; the poll cuts it to " + Quoted(opened) + ".",
         "rename the file to at most 12 characters in the door directory and " + pick});
    // Neither the whole nor the cut name is looked up after this, as the file has to be renamed
    // first.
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

// Words the list for the count message: 1, 2 and 4 give "pictures 1, 2, 4 are listed", a single 3
// gives "picture 3 is listed".
std::string ListedText(const std::vector<int>& listed) {
  if (listed.empty()) return "no picture is listed";
  std::string text = listed.size() == 1 ? "picture " : "pictures ";
  for (size_t i = 0; i < listed.size(); ++i) text += (i ? ", " : "") + std::to_string(listed[i]);
  return text + (listed.size() == 1 ? " is listed" : " are listed");
}

void CheckPictureList(Problems& problems) {
  auto lines = LinesOf("sysop.cfg", kSysopCfgLines,
                       "copy the sample sysop.cfg from " + DoorTemplate() +
                           " and set it up with tallyset (menu item 2).",
                       problems);
  if (!lines) return;
  // Kept as a double, so a count such as 2.5 equals no list size and is reported instead of being
  // rounded into a match.
  double count = NumericValue((*lines)[0]);
  std::vector<int> listed;
  for (int n = 1; n <= kPollPictures; ++n) {
    // Element 0 holds the count and the file name of picture n stands at kPollPictures + n, so
    // kSysopCfgLines must be above twice kPollPictures for the last index to be valid.
    if (!Trim((*lines)[kPollPictures + n]).empty()) listed.push_back(n);
  }
  // The numbers in listed rise without repeats from 1 at the least, so the last one equals the
  // size only when there is no gap. With pictures 1, 2 and 4 and a count of 3 the size agrees, but
  // the last number is 4, and the list is reported.
  bool fromOne = static_cast<double>(listed.size()) == count &&
                 (listed.empty() || listed.back() == static_cast<int>(listed.size()));
  if (!fromOne) {
    problems.push_back({"the picture count in sysop.cfg is " + Trim((*lines)[0]) + ", but " +
                            ListedText(listed) + ".",
                        "list the pictures from picture 1 on without gaps and set the count "
                        "to their number (tallyset menu item 2)."});
  }
  for (int n : listed) {
    // Pictures listed beyond the count are not opened here; the mismatch above has already been
    // reported.
    if (n <= count) CheckPicture(n, (*lines)[kPollPictures + n], problems);
  }
}

void CheckPollFiles(Problems& problems) {
  // Only the findings matter here, so the returned lines are dropped. votes.dat needs a line for
  // each possible picture, however many are listed.
  LinesOf("votes.dat", kPollPictures, kResetFix, problems);
  LinesOf("voters.dat", 0, kResetFix, problems);
  LinesOf("ldisplay.dat", 1,
          "create it holding -1 (local display on) or 0 (off): printf -- '-1\\r\\n' > "
          "ldisplay.dat",
          problems);
}

void CheckWritable(Problems& problems) {
  if (!DoorMayWrite(".")) {
    problems.push_back(
        {"the door directory cannot be written: the door replaces votes.dat "
         "and creates tallymo.lck and, for every vote, tallymo.jnl there.",
         "make the directory writable for the user the BBS runs the door as."});
  }
  for (const char* name : {"votes.dat", "voters.dat", "tallymo.log", kPollLockFile, "VESTRL.ERR"}) {
    std::string path = ResolvePath(name);
    // A file that does not exist is skipped, since this loop is only about write access to files
    // already there.
    if (!IsPlainFile(path) || DoorMayWrite(path)) continue;
    problems.push_back({std::string(name) + " cannot be written by the door.",
                        std::string("give the user the BBS runs the door as write access "
                                    "(e.g. chmod u+w ") +
                            path + ", or chown it to that user)."});
  }
}

// Where the drop file's path came from, for the sysop to find it.
struct DropFileSource {
  std::string path;   // as written, %NODE% still in it
  // CheckDropFile also compares this text with "-D" to choose the remedy, so a change of wording
  // must be made in both places.
  std::string where;  // "tallymo.cfg line 1" or "-D"
};

// Gives "." for a bare name and "/" for a file in the root, so the result is never empty for those
// two: X.SYS gives ".", /X.SYS gives "/", /bbs/X.SYS gives /bbs.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolderFound(const std::string& path) {
  std::string found = ResolvePath(path);
  return !found.empty() && IsFolder(found);
}

// The file `name` beside the drop file at `path`, as the door finds it; "" when missing.
std::string Beside(const std::string& path, const std::string& name) {
  return ResolvePath(FolderOf(path) + "/" + name);
}

void Missing(const std::string& what, const std::string& fix, Problems& problems) {
  problems.push_back({what + " is missing.", fix});
}

// PCBoard's drop file is read with PCBOARD.DAT and the user file its line 29 names, or
// with USERS.SYS alone where there is no PCBOARD.DAT (PCBDAT names another one).
void CheckPcboardSideFiles(const std::string& path, const DropFileSource& source,
                           Problems& problems) {
  std::string name = UpperCase(NameOf(path));
  bool pcbSys = name.ends_with("PCBOARD.SYS"), usersSys = name.ends_with("USERS.SYS");
  if (!pcbSys && !usersSys) return;
  std::string folder = FolderOf(path);
  std::string pickAnother =
      "have the BBS write it there, or pick another drop file in its set-up "
      "(" +
      source.where + ").";
  // These tests ask whether the drop file exists now, so nothing is reported about its neighbours
  // while the BBS has not written one.
  if (usersSys && Beside(path, "PCBOARD.SYS").empty() && FileExists(path)) {
    Missing("PCBOARD.SYS beside the drop file USERS.SYS in " + folder, pickAnother, problems);
  }
  std::optional<std::string> named = HostEnvironment("PCBDAT");
  // A PCBDAT that is set and not empty decides alone: if its path resolves to nothing, the
  // PCBOARD.DAT beside the drop file is not tried.
  std::string dat = named && !named->empty() ? ResolvePath(*named) : Beside(path, "PCBOARD.DAT");
  if (dat.empty()) {
    bool standsAlone = usersSys || !Beside(path, "USERS.SYS").empty();
    if (FileExists(path) && !standsAlone) {
      Missing("PCBOARD.DAT (and USERS.SYS) beside the drop file " + NameOf(path) + " in " + folder,
              "the door reads PCBOARD.SYS with PCBOARD.DAT and the user file it names, or with "
              "USERS.SYS: " +
                  pickAnother,
              problems);
    }
    return;
  }
  std::optional<std::vector<std::string>> lines = ReadTextLines(dat);
  if (!lines || lines->size() < static_cast<size_t>(kPcboardDatLines)) {
    problems.push_back(
        {dat + " has fewer than the " + std::to_string(kPcboardDatLines) + " lines the door reads.",
         "have the BBS write PCBOARD.DAT whole."});
    return;
  }
  std::string users = Trim((*lines)[kUsersFileLine - 1]);
  if (UserFileOpenPath(users, dat).empty()) {
    Missing("the user file " + Quoted(users) + " (line 29 of " + dat + ")",
            "copy the BBS's user file there or beside PCBOARD.DAT, or correct line 29.", problems);
  }
}

// Expects %NODE% to be filled in already, as any % left in the path ends the check. A missing drop
// file is not itself a finding; a missing folder is, and it ends the check so that the files
// beside the drop file are not reported too.
void CheckDropFile(const std::string& path, const DropFileSource& source, Problems& problems) {
  std::string folder = FolderOf(path);
  // A folder named through the environment (%PCBDIR%) is known only to the BBS.
  if (path.find('%') != std::string::npos) return;
  if (path.find('/') != std::string::npos && !IsFolderFound(folder)) {
    problems.push_back(
        {"the drop file's folder " + folder + " (" + source.where + ") does not exist.",
         source.where == "-D"
             ? "correct the -D word in the BBS's set-up, or create the folder."
             : "correct line 1 with tallyset (menu item 3), or create the folder."});
    return;
  }
  CheckPcboardSideFiles(path, source, problems);
}

constexpr const char* kNodeMarker = "%NODE%";

bool IsDigitByte(char c) {
  return c >= '0' && c <= '9';
}

// Replaces every marker in any letter case: /n%NODE%/%node%.sys with 12 becomes /n12/12.sys. The
// search resumes behind the inserted text, so it ends whatever node holds. Positions found in the
// upper-cased copy are used on the original, which needs UpperCase to keep each byte in its place.
std::string FillNode(std::string text, const std::string& node) {
  for (size_t at = UpperCase(text).find(kNodeMarker); at != std::string::npos;
       at = UpperCase(text).find(kNodeMarker, at + node.size())) {
    text.replace(at, std::string(kNodeMarker).size(), node);
  }
  return text;
}

// The node number that makes `entry` the `pattern` component (its %NODE% a run of digits,
// the rest as written, letter case ignored); "" when it does not match.
std::string NodeOfEntry(const std::string& pattern, const std::string& entry) {
  std::string before = UpperCase(pattern).substr(0, UpperCase(pattern).find(kNodeMarker));
  std::string name = UpperCase(entry);
  if (!name.starts_with(before)) return "";
  // Takes at most nine digits, the same limit ParseCheckWords sets for -N.
  size_t end = before.size();
  while (end < name.size() && end - before.size() < 9 && IsDigitByte(name[end])) ++end;
  std::string node = entry.substr(before.size(), end - before.size());
  // Filling the pattern and comparing the whole name checks what follows the digits and any second
  // marker. For node%NODE% the entry NODE12 yields 12, while node12x yields nothing. The digits
  // stay text, so the zero in node01 is kept.
  if (node.empty() || UpperCase(FillNode(pattern, node)) != name) return "";
  return node;
}

// The node numbers of the folders that match a path whose folder holds %NODE%.
std::vector<std::string> MatchingNodes(const std::string& path) {
  std::string upper = UpperCase(path);
  // The caller has made sure that the folder part holds a marker, so both marker and the slash
  // after it are found. For /bbs/node%NODE%/PCBOARD.SYS the marker is at 9 and the slashes at 4
  // and 15, giving the parent /bbs and the component node%NODE%.
  size_t marker = upper.find(kNodeMarker);
  size_t start = path.rfind('/', marker);
  size_t end = path.find('/', marker);
  std::string parent =
      start == std::string::npos ? "." : (start == 0 ? "/" : path.substr(0, start));
  std::string component = path.substr(start == std::string::npos ? 0 : start + 1,
                                      end - (start == std::string::npos ? 0 : start + 1));
  std::vector<std::string> nodes;
  std::string found = ResolvePath(parent);
  if (found.empty()) return nodes;
  for (const std::string& entry : FolderEntries(found)) {
    std::string node = NodeOfEntry(component, entry);
    // Only the component with the first marker is matched against the listing, so the whole folder
    // is looked up again with the number filled in. This drops a node whose deeper folders are
    // missing.
    if (!node.empty() && IsFolderFound(FolderOf(FillNode(path, node)))) nodes.push_back(node);
  }
  // Puts the findings in a steady order whatever order the folder is listed in; the sort is by
  // text, so 10 comes before 2.
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

void CheckDropFileSource(const DropFileSource& source, const std::string& node,
                         Problems& problems) {
  std::string path = Trim(source.path);
  bool hasMarker = UpperCase(path).find(kNodeMarker) != std::string::npos;
  // A node given with -N settles the path, so no folders are searched. Without a marker FillNode
  // returns the path unchanged.
  if (!hasMarker || !node.empty()) return CheckDropFile(FillNode(path, node), source, problems);
  if (UpperCase(FolderOf(path)).find(kNodeMarker) == std::string::npos) {
    // Only the file name holds the node: the folder is every node's.
    return CheckDropFile(FillNode(path, "1"), source, problems);
  }
  std::vector<std::string> nodes = MatchingNodes(path);
  if (nodes.empty()) {
    problems.push_back(
        {"no node folder matches the drop file's pattern " + path + " (" + source.where + ").",
         "create the node folders, correct the pattern, or check one node as "
         "the BBS starts the door: tallyset --check -N<n>."});
  }
  for (const std::string& each : nodes) CheckDropFile(FillNode(path, each), source, problems);
}

void CheckDoorConfig(const CheckWords& words, Problems& problems) {
  auto lines = LinesOf("tallymo.cfg", 4,
                       "copy the sample tallymo.cfg from " + DoorTemplate() +
                           " and set it up with tallyset (menu item 3).",
                       problems);
  if (!words.dropFile.empty()) {
    if (lines && Trim((*lines)[0]).empty()) {
      problems.push_back(
          {"tallymo.cfg line 1 names no drop file; it is not used, as -D names "
           "the drop file.",
           "", true});
    }
    return CheckDropFileSource({words.dropFile, "-D"}, words.node, problems);
  }
  if (!lines) return;
  if (Trim((*lines)[0]).empty()) {
    problems.push_back({"tallymo.cfg line 1 names no drop file.",
                        "name the BBS's drop file there with tallyset (menu item 3), or start "
                        "the door with -D<path>."});
    return;
  }
  CheckDropFileSource({(*lines)[0], "tallymo.cfg line 1"}, words.node, problems);
}

// A reset a killed tallyset left: --check is a holder of the lock like any other and
// finishes it when the lock is free.
std::string FinishedResetFix() {
  try {
    // Taking the lock is what finishes the reset, so this function acts as well as describes. The
    // lock is let go when the function returns.
    PollLock lock(0, nullptr);
    if (!lock.Held()) return "the next door or tallyset to take the poll's lock finishes it.";
    return "nothing to do by hand: it is finished now; the round it ended is kept in " +
           lock.FinishedReset() + ".";
  } catch (const Fault& fault) {
    // The failure becomes part of the remedy text, so the check goes on to its report; a fault
    // that names no file gets a general word.
    std::string file = fault.file ? fault.file : "a poll file";
    return "it could not be finished (" + file + ": " + FileErrorText(fault.code) +
           "); mend that, then run tallyset --check again.";
  }
}

void CheckJournal(Problems& problems) {
  try {
    // The reset is looked for first and ends the check, so a vote journal is not reported beside
    // it. A Fault from either read leads to the damaged-journal finding below.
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
  // The holder is asked for before CheckJournal, which may take the lock itself for a moment.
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

// Letter case is ignored in the two-character head only, and the rest is kept as written: -n12
// sets node to 12. A bare -D or -N, or a node of more than nine digits, is refused. A repeated
// word replaces the earlier one, and words taken before a refused one stay in taken.
bool ParseCheckWords(const std::vector<std::string>& words, CheckWords& taken) {
  for (const std::string& word : words) {
    std::string head = UpperCase(word.substr(0, 2)), rest = word.size() > 2 ? word.substr(2) : "";
    bool digits = !rest.empty() && rest.size() <= 9 &&
                  rest.find_first_not_of("0123456789") == std::string::npos;
    if (head == "-D" && !rest.empty()) {
      taken.dropFile = rest;
    } else if (head == "-N" && digits) {
      taken.node = rest;
    } else {
      return false;
    }
  }
  return true;
}

std::vector<CheckProblem> CheckDoorDirectory(const CheckWords& words) {
  Problems problems;
  CheckPictureList(problems);
  CheckScreens(problems);
  CheckPollFiles(problems);
  CheckWritable(problems);
  CheckDoorConfig(words, problems);
  CheckLock(problems);
  return problems;
}

size_t FailureCount(const std::vector<CheckProblem>& problems) {
  return static_cast<size_t>(std::count_if(problems.begin(), problems.end(),
                                           [](const CheckProblem& found) { return !found.note; }));
}

std::string CheckReport(const std::vector<CheckProblem>& problems) {
  std::string text;
  for (const CheckProblem& found : problems) {
    if (found.note) {
      text += "Note: " + found.problem + "\n";
    } else {
      text += "Problem: " + found.problem + "\n    Fix: " + found.fix + "\n";
    }
  }
  // Notes are printed but not counted, so a report holding only notes still closes with "No
  // problems found."
  size_t count = FailureCount(problems);
  if (count == 0) return text + "No problems found.\n";
  return text + std::to_string(count) + (count == 1 ? " problem" : " problems") + " found.\n";
}
