// Shared pieces of the benchmarks: options, what /proc tells about a process, the door
// brought to a given screen, and the table the driver prints.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/poll_session.h"
#include "tests/support/door_process.h"

struct BenchOptions {
  std::string doorBinary = TALLYMO_BINARY;
  std::string baselineBinary = ECHO_BASELINE_BINARY;
  // The door linked as the package links it, and the C program that writes one byte.
  std::string packagedBinary = PACKAGED_DOOR_BINARY;
  std::string firstByteBinary = FIRST_BYTE_BINARY;
  std::string doorDir = TALLYMO_SOURCE_DIR "/door";
  double idleSeconds = 60;
  int latencySamples = 1000;
  int hangUpSamples = 20;
  int crowdSize = 200;
};

// One line of the result table.
struct Row {
  std::string benchmark, figure, door, baseline, target;
  bool met = true;  // the door's figure is within the target
};
using Rows = std::vector<Row>;

struct ProcessFigures {
  double cpuSeconds = 0;       // user + system time, all threads
  long voluntarySwitches = 0;  // times the process went to sleep by itself: its wakeups
  long peakRssKb = 0;          // VmHWM
  long rssKb = 0;              // VmRSS
};
ProcessFigures ReadProcessFigures(pid_t pid);

double Percentile(std::vector<double> values, double fraction);
double Median(const std::vector<double>& values);
std::string Fixed(double value, int decimals);

// Where a benchmark needs the door to wait.
enum class DoorStage { kRipQuestion, kTitle, kMenu };

// Starts the door for `caller` in `dir` and plays the caller up to `stage`; throws
// std::runtime_error with what the door sent when it does not get there.
std::unique_ptr<DoorProcess> StartDoorAt(const BenchOptions& options, const DoorDirectory& dir,
                                         const PollFiles& files, const Caller& caller,
                                         DoorStage stage,
                                         CallerLink link = CallerLink::kTelnetSocket);
// The echo program on a raw socket (or `link`), as the door would be started; `words`
// go on its command line.
std::unique_ptr<DoorProcess> StartBaseline(const BenchOptions& options, const DoorDirectory& dir,
                                           CallerLink link = CallerLink::kRawSocket,
                                           const std::vector<std::string>& words = {});
// Throws std::runtime_error(what) when `problem` is not empty.
void Require(const std::string& problem);

Rows RunIdleBench(const BenchOptions& options);
Rows RunLatencyBench(const BenchOptions& options);
Rows RunHangUpBench(const BenchOptions& options);
Rows RunMemoryBench(const BenchOptions& options);
Rows RunCrowdBench(const BenchOptions& options);
Rows RunAttachBench(const BenchOptions& options);
Rows RunWritesBench(const BenchOptions& options);
Rows RunPictureBench(const BenchOptions& options);
Rows RunStartupBench(const BenchOptions& options);
Rows RunRenderBench(const BenchOptions& options);
