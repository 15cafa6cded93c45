// Runs the door benchmarks against the real tallymo binary and prints one table, the
// door's figures beside those of a blocking echo program and the targets.
//
//   tallymo_bench [idle|latency|hangup|memory|crowd|attach|writes|picture|startup|render
//                 ...]
//                 [--idle-seconds S] [--samples N]
//                 [--hangups N] [--doors N] [--quick] [--binary PATH] [--baseline PATH]
//                 [--packaged PATH] [--door-dir PATH]
//
// With no benchmark named, all run. --quick shortens everything for a smoke run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/library_loader.h"

namespace {

using BenchFunction = Rows (*)(const BenchOptions&);

// The table is built on the first call and shared after that. Its order is the order in which
// benchmarks run and their rows are printed, because main walks this list and not the words given.
// A new benchmark needs an entry here to be accepted on the command line.
const std::vector<std::pair<std::string, BenchFunction>>& Benchmarks() {
  static const std::vector<std::pair<std::string, BenchFunction>> all = {
      {"idle", RunIdleBench},     {"latency", RunLatencyBench}, {"hangup", RunHangUpBench},
      {"memory", RunMemoryBench}, {"crowd", RunCrowdBench},     {"attach", RunAttachBench},
      {"writes", RunWritesBench}, {"picture", RunPictureBench}, {"startup", RunStartupBench},
      {"render", RunRenderBench},
  };
  return all;
}

void Usage() {
  std::fprintf(
      stderr,
      "usage: tallymo_bench [idle|latency|hangup|memory|crowd|attach|writes|picture|startup\n"
      "       |render ...] [--idle-seconds S]\n"
      "       [--samples N] [--hangups N] [--doors N] [--quick] [--binary PATH]\n"
      "       [--baseline PATH] [--packaged PATH] [--door-dir PATH]\n");
}

// Parses the arguments into options and the benchmarks to run; false on a bad argument.
bool ParseArguments(int argc, char** argv, BenchOptions& options,
                    std::vector<std::string>& chosen) {
  // Both maps hold pointers into the caller's options, so storing through an entry changes the
  // option itself. Looking a word up with count first matters: operator[] on an unknown word would
  // insert a null pointer, which would then be written through.
  std::map<std::string, std::string*> paths = {{"--binary", &options.doorBinary},
                                               {"--baseline", &options.baselineBinary},
                                               {"--packaged", &options.packagedBinary},
                                               {"--door-dir", &options.doorDir}};
  std::map<std::string, int*> counts = {{"--samples", &options.latencySamples},
                                        {"--hangups", &options.hangUpSamples},
                                        {"--doors", &options.crowdSize}};
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    // A flag given last has no value to take. It then falls through to the final branch, where it
    // matches no benchmark name and the parse fails.
    bool hasValue = i + 1 < argc;
    // These presets are written when the flag is met, so order decides: "--quick --samples 50"
    // leaves 50 samples, "--samples 50 --quick" leaves 200.
    if (word == "--quick") {
      options.idleSeconds = 5;
      options.latencySamples = 200;
      options.hangUpSamples = 5;
      options.crowdSize = 50;
    } else if (word == "--idle-seconds" && hasValue) {
      options.idleSeconds = std::atof(argv[++i]);
    } else if (paths.count(word) && hasValue) {
      *paths[word] = argv[++i];
    } else if (counts.count(word) && hasValue) {
      *counts[word] = std::atoi(argv[++i]);
    } else {
      bool known = false;
      for (const auto& [name, run] : Benchmarks()) known = known || name == word;
      // Options and names read before the bad word stay changed, so the caller must not use them
      // after false.
      if (!known) return false;
      chosen.push_back(word);
    }
  }
  return true;
}

void PrintTable(const Rows& rows) {
  // The headings go in as an ordinary first row, so the widths measured below make room for them
  // as well.
  Rows all = {{"benchmark", "figure", "tallymo", "echo baseline", "target", true}};
  all.insert(all.end(), rows.begin(), rows.end());
  size_t width[5] = {0, 0, 0, 0, 0};
  for (const Row& row : all) {
    // Pointers to the row's own strings let one loop measure all five columns without copying
    // text. Widths count bytes, which equal screen columns only for ASCII cells.
    const std::string* cells[5] = {&row.benchmark, &row.figure, &row.door, &row.baseline,
                                   &row.target};
    for (int c = 0; c < 5; ++c) width[c] = std::max(width[c], cells[c]->size());
  }
  for (size_t r = 0; r < all.size(); ++r) {
    const Row& row = all[r];
    // The two name columns are left-aligned and the three figure columns right-aligned. A "*"
    // width in printf takes an int, hence the casts from size_t.
    std::printf("%-*s  %-*s  %*s  %*s  %*s  %s\n", static_cast<int>(width[0]),
                row.benchmark.c_str(), static_cast<int>(width[1]), row.figure.c_str(),
                static_cast<int>(width[2]), row.door.c_str(), static_cast<int>(width[3]),
                row.baseline.c_str(), static_cast<int>(width[4]), row.target.c_str(),
                r == 0 ? "" : (row.met ? "" : "MISSED"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallLibraryLoader();
  BenchOptions options;
  std::vector<std::string> chosen;
  if (!ParseArguments(argc, argv, options, chosen)) {
    Usage();
    return 2;
  }
  Rows rows;
  bool failed = false;
  // Walking the table rather than the chosen names means a benchmark named twice runs once, and an
  // empty choice runs them all.
  for (const auto& [name, run] : Benchmarks()) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), name) == chosen.end()) {
      continue;
    }
    try {
      // Rows are added only after the benchmark returns, so one that throws halfway leaves just
      // its "could not run" row.
      Rows result = run(options);
      rows.insert(rows.end(), result.begin(), result.end());
    } catch (const std::exception& error) {
      // A benchmark that cannot measure says why and the others still run.
      rows.push_back({name, "could not run", "-", "-", "-", false});
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
      failed = true;
    }
  }
  PrintTable(rows);
  // A missed target shows in the table but does not change the exit status: 1 means a benchmark
  // threw, and 2 above means bad arguments.
  return failed ? 1 : 0;
}
