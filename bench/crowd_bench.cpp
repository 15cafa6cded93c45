// Many nodes voting at the same moment in one door directory: every vote must be counted
// once and every name listed once; the figure is votes per second.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/bench_support.h"

namespace {

// Each door holds a few descriptors on our side; lift the soft limit as far as allowed.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// "" when the files hold each crowd vote and name exactly once.
std::string CountProblem(const DoorDirectory& dir, const VoteCrowd& crowd,
                         const std::vector<int>& tallies, const std::string& voters) {
  if (Tallies(dir.Read("votes.dat")) != crowd.ExpectedTallies(tallies)) {
    return "votes.dat does not hold every vote once";
  }
  std::vector<std::string> before = SplitLines(voters), after = SplitLines(dir.Read("voters.dat"));
  if (after.size() < before.size()) return "voters.dat lost names";
  std::vector<std::string> added(after.begin() + static_cast<long>(before.size()), after.end());
  std::vector<std::string> names = crowd.Names();
  std::sort(added.begin(), added.end());
  std::sort(names.begin(), names.end());
  return added == names ? "" : "voters.dat does not hold every name once";
}

}  // namespace

Rows RunCrowdBench(const BenchOptions& options) {
  RaiseDescriptorLimit();
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  if (files.pictureCount < 1) throw std::runtime_error("sysop.cfg lists no picture");
  std::vector<int> tallies = Tallies(dir.Read("votes.dat"));
  std::string voters = dir.Read("voters.dat");

  std::fprintf(stderr, "crowd: %d doors voting at once\n", options.crowdSize);
  auto start = std::chrono::steady_clock::now();
  VoteCrowd crowd(options.doorBinary, dir, files, options.crowdSize);
  std::vector<std::string> failures = crowd.Run(60);
  double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (size_t i = 0; i < failures.size() && i < 5; ++i) {
    std::fprintf(stderr, "crowd: %s\n", failures[i].c_str());
  }
  std::string problem = CountProblem(dir, crowd, tallies, voters);
  if (!failures.empty() && problem.empty()) {
    problem = std::to_string(failures.size()) + " sessions failed";
  }
  std::string title = "concurrent voting, " + std::to_string(crowd.Size()) + " doors";
  double rate = crowd.VoteSeconds() > 0 ? crowd.Size() / crowd.VoteSeconds() : 0;
  return {
      {title, "every vote and name counted once", problem.empty() ? "yes" : "NO: " + problem, "-",
       "yes", problem.empty()},
      {"", "votes per second (all digits sent at once)", Fixed(rate, 0), "-", "-", true},
      {"", "whole sessions (start to exit), s", Fixed(whole, 2), "-", "-", true},
  };
}
