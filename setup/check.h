// A look over the door directory as the door will use it, for `tallyset --check`.
#pragma once

#include <string>
#include <vector>

struct CheckProblem {
  std::string problem;
  std::string fix;
  bool note = false;  // something to know that is no problem: `fix` is empty then
};

// The door's own words for its drop file, as the BBS passes them: -D<path> names the drop
// file over tallymo.cfg's line 1, -N<n> fills its %NODE%. Empty when not given.
struct CheckWords {
  std::string dropFile;
  std::string node;
};
// The words after --check as the door takes them; false for any other word.
bool ParseCheckWords(const std::vector<std::string>& words, CheckWords& taken);

// Every problem found in the current directory, each with its fix; empty when all is well.
std::vector<CheckProblem> CheckDoorDirectory(const CheckWords& words = {});
// The problems that are not notes.
size_t FailureCount(const std::vector<CheckProblem>& problems);
// The problems as the sysop reads them, closed by a count (or "No problems found.").
std::string CheckReport(const std::vector<CheckProblem>& problems);
