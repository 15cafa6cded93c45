// Start-up: from the fork that starts a program on a caller socket to the first byte the
// caller gets, for the door as this tree builds it, the door linked as the package links it
// (the C++ runtime inside), and a C program that writes one byte.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
  std::string binary;
  std::vector<double> milliseconds;
};

// One start; the program is ended by a hang-up, outside the time taken.
void TimeOneStart(const DoorDirectory& dir, Program& program) {
  DoorLaunch launch =
      DoorLaunchFor(program.binary, dir, AddCaller(dir, Caller{}), CallerLink::kRawSocket);
  auto start = Clock::now();
  DoorProcess process(launch);
  if (!process.ReadSome(5)) {
    throw std::runtime_error(program.binary + " sent nothing: " + process.ErrorOutput());
  }
  program.milliseconds.push_back(
      std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  process.HangUp();
  if (!process.WaitExit(10)) throw std::runtime_error(program.binary + " did not end");
}

}  // namespace

Rows RunStartupBench(const BenchOptions& options) {
  DoorDirectory dir(options.doorDir);
  Program door{options.doorBinary, {}};
  Program packaged{options.packagedBinary, {}};
  Program baseline{options.firstByteBinary, {}};
  int samples = std::max(options.latencySamples / 3, 1);
  std::fprintf(stderr, "start-up: %d starts of each program\n", samples);
  // Taken in turns, so a busy moment of the machine falls on all three alike.
  for (int i = 0; i < samples; ++i) {
    for (Program* program : {&door, &packaged, &baseline}) TimeOneStart(dir, *program);
  }
  double base = Median(baseline.milliseconds);
  auto ratio = [base](const Program& program) { return Median(program.milliseconds) / base; };
  std::string title = "start-up, " + std::to_string(samples) + " starts";
  return {
      {title, "exec to first byte, median ms", Fixed(Median(door.milliseconds), 3), Fixed(base, 3),
       "-", true},
      {"", "  ratio to one C write", Fixed(ratio(door), 2), "1.00", "-", true},
      {"", "package's link, median ms", Fixed(Median(packaged.milliseconds), 3), Fixed(base, 3),
       "-", true},
      {"", "  package's link, ratio", Fixed(ratio(packaged), 2), "1.00", "1.3",
       ratio(packaged) <= 1.3},
  };
}
