// One caller's door against the echo baseline: CPU and wakeups while idle at a prompt, key
// round trips, noticing a hang-up, and peak memory over a session.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "bench/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void RequireRunning(DoorProcess& process, const char* who) {
  if (process.WaitExit(0)) {
    throw std::runtime_error(std::string(who) + " ended early: " + process.ErrorOutput());
  }
}

// Echoes one key through the baseline so it is known to be up and blocking in read().
void Ping(DoorProcess& echo) {
  echo.Consume();
  echo.Send("x");
  if (!echo.ReadSome(5)) throw std::runtime_error("the echo baseline does not answer");
}

// Sees the door write its drop file back: the first file event on a name starting with
// DOOR.SYS (the door's temporary file or the file itself) and the moment DOOR.SYS is in
// place (renamed over or closed after writing).
class DropFileWatch {
 public:
  explicit DropFileWatch(const std::string& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    uint32_t events = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE;
    if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), events) < 0) {
      throw std::runtime_error("cannot watch " + dir);
    }
  }
  ~DropFileWatch() { close(fd_); }
  DropFileWatch(const DropFileWatch&) = delete;
  DropFileWatch& operator=(const DropFileWatch&) = delete;

  // Waits up to 100 ms for events; sets the milliseconds since `start` when first seen.
  void Next(double& begun, double& inPlace, Clock::time_point start) {
    pollfd ready = {fd_, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) return;
    alignas(inotify_event) char buffer[4096];
    ssize_t length = read(fd_, buffer, sizeof buffer);
    double now = MillisecondsSince(start);
    for (ssize_t at = 0; at < length;) {
      auto* event = reinterpret_cast<inotify_event*>(buffer + at);
      std::string name = event->len ? event->name : "";
      if (name.rfind("DOOR.SYS", 0) == 0) {
        if (begun < 0) begun = now;
        bool whole = name == "DOOR.SYS" && (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE));
        if (whole && inPlace < 0) inPlace = now;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace

Rows RunIdleBench(const BenchOptions& options) {
  // The door gives up on an idle caller after 240 seconds.
  double seconds = std::min(options.idleSeconds, 230.0);
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  auto door = StartDoorAt(options, dir, files, Caller{}, DoorStage::kTitle);
  auto echo = StartBaseline(options, dir);
  Ping(*echo);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  ProcessFigures door0 = ReadProcessFigures(door->Pid()), echo0 = ReadProcessFigures(echo->Pid());
  auto start = Clock::now();
  std::fprintf(stderr, "idle: door waiting at the title screen for %.0f s\n", seconds);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  ProcessFigures door1 = ReadProcessFigures(door->Pid()), echo1 = ReadProcessFigures(echo->Pid());
  double wall = MillisecondsSince(start) / 1e3;
  RequireRunning(*door, "the door");
  RequireRunning(*echo, "the echo baseline");

  auto cpu = [&](const ProcessFigures& a, const ProcessFigures& b) {
    return (b.cpuSeconds - a.cpuSeconds) / wall * 100;
  };
  auto wakeups = [&](const ProcessFigures& a, const ProcessFigures& b) {
    return static_cast<double>(b.voluntarySwitches - a.voluntarySwitches) / wall;
  };
  double doorCpu = cpu(door0, door1), doorWakeups = wakeups(door0, door1);
  std::string title = "idle at a prompt, " + Fixed(wall, 0) + " s";
  return {
      {title, "CPU, % of one core", Fixed(doorCpu, 4), Fixed(cpu(echo0, echo1), 4), "< 0.05",
       doorCpu < 0.05},
      {"", "wakeups per second", Fixed(doorWakeups, 2), Fixed(wakeups(echo0, echo1), 2), "~1",
       doorWakeups <= 1.25},
  };
}

namespace {

// Key-to-byte times of one program: to the first byte and to the last of the answer.
struct AnswerTimes {
  std::vector<double> firstByte, whole;
};

// Sends `key` and times the answer, `size` bytes long; `answer` gets what arrived.
void TimeAnswer(DoorProcess& process, const std::string& key, size_t size, AnswerTimes& times,
                std::string& answer) {
  process.Consume();
  auto start = Clock::now();
  process.Send(key);
  if (!process.ReadSome(5)) throw std::runtime_error("no answer: " + process.ErrorOutput());
  times.firstByte.push_back(MillisecondsSince(start));
  if (!process.WaitUntil([size](std::string_view s) { return s.size() >= size; }, 5)) {
    throw std::runtime_error("the answer did not arrive whole");
  }
  times.whole.push_back(MillisecondsSince(start));
  answer = std::string(process.Unread());
}

Row Ratio(const std::string& figure, double door, double base, double goal) {
  double ratio = door / base;
  return {"", figure, Fixed(ratio, 2), "1.00", "<= " + Fixed(goal, 1), ratio <= goal};
}

// Waits until `folder` has been left unchanged for two seconds.
void SettleFolder(const std::string& folder) {
  for (;;) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return;
    auto changed = std::chrono::system_clock::time_point(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    auto settled = changed + std::chrono::milliseconds(2100);
    if (std::chrono::system_clock::now() >= settled) return;
    std::this_thread::sleep_until(settled);
  }
}

}  // namespace

// The door's answer to R (the menu redrawn) against the echo program answering with one
// write of the same bytes, and its first byte against the echo of one byte. Taken in
// turns, so a busy moment of the machine falls on both alike.
Rows RunLatencyBench(const BenchOptions& options) {
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  auto door = StartDoorAt(options, dir, files, Caller{}, DoorStage::kMenu);
  size_t before = door->Received().size();
  door->Send("R");
  Require(ExpectMenu(*door, files, {}));
  std::string redraw = door->Received().substr(before);
  dir.Write("redraw.bin", redraw);
  auto whole =
      StartBaseline(options, dir, CallerLink::kRawSocket, {"-F" + dir.PathOf("redraw.bin")});
  auto echo = StartBaseline(options, dir);
  // The door looks for a journal by its name and lists a folder only when it has changed
  // within two seconds (a clock tick of some file systems); a sysop's door directory that
  // no vote is changing is older than that.
  SettleFolder(dir.Path());
  int samples = std::max(options.latencySamples, 1);
  AnswerTimes doorTimes, wholeTimes, echoTimes;
  std::fprintf(stderr, "latency: %d menu redraws (key R), %zu bytes\n", samples, redraw.size());
  std::string answer;
  ProcessFigures door0 = ReadProcessFigures(door->Pid()), whole0 = ReadProcessFigures(whole->Pid());
  for (int i = 0; i < samples; ++i) {
    TimeAnswer(*door, "R", redraw.size(), doorTimes, answer);
    if (answer != redraw) throw std::runtime_error("the redraw changed: " + Printable(answer));
    TimeAnswer(*whole, "R", redraw.size(), wholeTimes, answer);
    TimeAnswer(*echo, "R", 1, echoTimes, answer);
  }
  // What each answer costs the program itself, whatever the machine's other load.
  auto cpuPerAnswer = [samples](const ProcessFigures& before, pid_t pid) {
    return (ReadProcessFigures(pid).cpuSeconds - before.cpuSeconds) / samples * 1e6;
  };
  double doorCpu = cpuPerAnswer(door0, door->Pid()), wholeCpu = cpuPerAnswer(whole0, whole->Pid());
  double first = Median(doorTimes.firstByte), echoFirst = Median(echoTimes.firstByte);
  double all = Median(doorTimes.whole), base = Median(wholeTimes.whole);
  double all90 = Percentile(doorTimes.whole, 0.9), base90 = Percentile(wholeTimes.whole, 0.9);
  std::string title = "key latency, " + std::to_string(samples) + " keys";
  return {
      {title, "first byte, median ms", Fixed(first, 3), Fixed(echoFirst, 3), "-", true},
      Ratio("  ratio to a one-byte echo", first, echoFirst, 1.3),
      {"", "first byte, p99 ms", Fixed(Percentile(doorTimes.firstByte, 0.99), 3),
       Fixed(Percentile(echoTimes.firstByte, 0.99), 3), "0.5",
       Percentile(doorTimes.firstByte, 0.99) <= 0.5},
      {"", "whole redraw (" + std::to_string(redraw.size()) + " B), median ms", Fixed(all, 3),
       Fixed(base, 3), "-", true},
      Ratio("  ratio to one write", all, base, 1.3),
      {"", "whole redraw, p90 ms", Fixed(all90, 3), Fixed(base90, 3), "-", true},
      Ratio("  p90 ratio to one write", all90, base90, 1.6),
      {"", "CPU per redraw, us", Fixed(doorCpu, 1), Fixed(wholeCpu, 1), "-", true},
  };
}

Rows RunHangUpBench(const BenchOptions& options) {
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  int samples = std::max(options.hangUpSamples, 1);
  std::vector<double> toWriting, toInPlace, toExit, echoToExit;
  std::fprintf(stderr, "hang-up: %d dropped callers\n", samples);
  for (int i = 0; i < samples; ++i) {
    Caller caller;
    auto door = StartDoorAt(options, dir, files, caller, DoorStage::kTitle);
    DropFileWatch watch(dir.Path());
    auto start = Clock::now();
    door->HangUp();
    double begun = -1, inPlace = -1;
    while ((begun < 0 || inPlace < 0) && MillisecondsSince(start) < 10000) {
      watch.Next(begun, inPlace, start);
    }
    if (door->WaitExit(10) != 0) throw std::runtime_error("the door did not end on a hang-up");
    toExit.push_back(MillisecondsSince(start));
    if (begun < 0 || inPlace < 0) throw std::runtime_error("DOOR.SYS was not written back");
    toWriting.push_back(begun);
    toInPlace.push_back(inPlace);

    auto echo = StartBaseline(options, dir);
    Ping(*echo);
    start = Clock::now();
    echo->HangUp();
    echo->WaitExit(10);
    echoToExit.push_back(MillisecondsSince(start));
  }
  double detection = Median(toWriting);
  std::string title = "hang-up, " + std::to_string(samples) + " calls";
  return {
      {title, "hang-up to drop file write begun, median ms", Fixed(detection, 3), "-", "10",
       detection <= 10},
      {"", "hang-up to drop file write begun, max ms", Fixed(Percentile(toWriting, 1), 3), "-",
       "10", Percentile(toWriting, 1) <= 10},
      {"", "hang-up to DOOR.SYS in place, median ms", Fixed(Median(toInPlace), 3), "-", "-", true},
      {"", "hang-up to exit, median ms", Fixed(Median(toExit), 3), Fixed(Median(echoToExit), 3),
       "<= 10", Median(toExit) <= 10},
      {"", "hang-up to exit, max ms", Fixed(Percentile(toExit, 1), 3),
       Fixed(Percentile(echoToExit, 1), 3), "-", true},
  };
}

Rows RunMemoryBench(const BenchOptions& options) {
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  auto door = StartDoorAt(options, dir, files, Caller{}, DoorStage::kMenu);
  auto press = [&](const char* key) {
    door->Consume();
    door->Send(key);
  };
  if (files.pictureCount >= 1) {
    press("A");
    Require(Expect(*door, "return prompt", files.Wire("vote4.rip")));
    press(" ");
    Require(ExpectMenu(*door, files, {}));
  }
  press("H");
  Require(Expect(*door, "help screen", files.Wire("vote9.rip")));
  press(" ");
  Require(ExpectMenu(*door, files, {}));
  press("V");
  Require(Expect(*door, "ballot", files.Wire("vote5.rip")));
  press("1");
  Require(Expect(*door, "thank-you screen", files.Wire("vote7.rip")));
  press(" ");
  Require(ExpectMenu(*door, files, {}));
  ProcessFigures doorFigures = ReadProcessFigures(door->Pid());
  press("Q");
  door->WaitExit(10);

  auto echo = StartBaseline(options, dir);
  for (int i = 0; i < 100; ++i) Ping(*echo);
  ProcessFigures echoFigures = ReadProcessFigures(echo->Pid());
  double peak = static_cast<double>(doorFigures.peakRssKb) / 1024;
  return {
      {"memory over a session", "peak resident (VmHWM), MB", Fixed(peak, 2),
       Fixed(static_cast<double>(echoFigures.peakRssKb) / 1024, 2), "< 4", peak < 4},
      {"", "resident at the end (VmRSS), MB", Fixed(doorFigures.rssKb / 1024.0, 2),
       Fixed(echoFigures.rssKb / 1024.0, 2), "-", true},
  };
}
