/*
 * Measures processes through /proc, reduces samples to percentiles and starts the programs under
 * test. CPU time and switches are running totals, so a benchmark reads them before and after its
 * work and subtracts. The door is brought to a stage screen by screen, and the first mismatch ends
 * the start with an exception.
 */
#include "bench/bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// A "Name:   value kB" field of a /proc status file; -1 when absent.
long StatusField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The colon is part of the match, so a field whose name merely begins with `name` is passed
    // over.
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      return std::atol(line.c_str() + name.size() + 1);
    }
  }
  return -1;
}

// Run time in seconds of one task: schedstat counts nanoseconds; stat only clock ticks.
double TaskCpuSeconds(const std::string& taskDir) {
  std::ifstream sched(taskDir + "/schedstat");
  unsigned long long nanoseconds = 0;
  if (sched >> nanoseconds) return static_cast<double>(nanoseconds) / 1e9;
  std::ifstream stat(taskDir + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold blanks or a ')', so fields are counted from
  // the last one; skipping two characters makes the state the first field read.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {  // field 3 is the state; utime is 14, stime 15
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

ProcessFigures ReadProcessFigures(pid_t pid) {
  ProcessFigures figures;
  std::string dir = "/proc/" + std::to_string(pid);
  std::error_code error;
  // With the error code, a process already gone yields no tasks instead of an exception: the sums
  // stay 0 and the memory fields become -1.
  for (const auto& task : std::filesystem::directory_iterator(dir + "/task", error)) {
    std::string taskDir = task.path().string();
    figures.cpuSeconds += TaskCpuSeconds(taskDir);
    // An absent field's -1 counts as 0, so it cannot lower the sum.
    figures.voluntarySwitches +=
        std::max(0L, StatusField(taskDir + "/status", "voluntary_ctxt_switches"));
  }
  figures.peakRssKb = StatusField(dir + "/status", "VmHWM");
  figures.rssKb = StatusField(dir + "/status", "VmRSS");
  return figures;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank may fall between two sorted samples: for 1, 2, 3, 10 at 0.5 it is 1.5, giving 2 + (3
  // - 2) * 0.5 = 2.5. At fraction 1 `high` stays on the last sample.
  double rank = fraction * static_cast<double>(values.size() - 1);
  size_t low = static_cast<size_t>(std::floor(rank));
  size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

double Median(const std::vector<double>& values) {
  return Percentile(values, 0.5);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void Require(const std::string& problem) {
  if (!problem.empty()) throw std::runtime_error(problem);
}

std::unique_ptr<DoorProcess> StartDoorAt(const BenchOptions& options, const DoorDirectory& dir,
                                         const PollFiles& files, const Caller& caller,
                                         DoorStage stage, CallerLink link) {
  std::string config = AddCaller(dir, caller);
  auto door = std::make_unique<DoorProcess>(DoorLaunchFor(options.doorBinary, dir, config, link));
  Require(Expect(*door, "RIP question", kRipQuestion));
  if (stage == DoorStage::kRipQuestion) return door;
  // The answered screen is consumed before the key goes out, so the next check sees only what the
  // key brought.
  door->Consume();
  door->Send("C");
  Require(Expect(*door, "title screen", files.Wire("vote1.rip")));
  if (stage == DoorStage::kTitle) return door;
  door->Consume();
  door->Send(" ");
  Require(ExpectMenu(*door, files, {}));
  return door;
}

// Nothing here waits for an answer, so a benchmark that needs the program up and blocking must
// exchange a key with it first.
std::unique_ptr<DoorProcess> StartBaseline(const BenchOptions& options, const DoorDirectory& dir,
                                           CallerLink link, const std::vector<std::string>& words) {
  DoorLaunch launch;
  launch.binary = options.baselineBinary;
  launch.workDir = dir.Path();
  launch.link = link;
  launch.args = words;
  return std::make_unique<DoorProcess>(launch);
}
