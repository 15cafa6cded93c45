// A look over the door directory as the door will use it, for `tallyset --check`.
#pragma once

#include <string>
#include <vector>

struct CheckProblem {
  std::string problem;
  std::string fix;
};

// Every problem found in the current directory, each with its fix; empty when all is well.
std::vector<CheckProblem> CheckDoorDirectory();
// The problems as the sysop reads them, closed by a count (or "No problems found.").
std::string CheckReport(const std::vector<CheckProblem>& problems);
