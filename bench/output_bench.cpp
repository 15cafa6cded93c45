// How the door's output reaches the caller: write calls per key answer, and the time a
// 64 KB picture takes next to the baseline's single write of the same file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "bench/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the door's write calls to the caller's descriptor: strace attached to it for a
// phase of the run (/proc/<pid>/io would count the poll's file writes too, and a
// socket's send() not at all).
class WriteTrace {
 public:
  // Returns only once strace is attached, so a key sent after construction can't have its writes
  // missed. Throws when no tracer shows up in time.
  WriteTrace(pid_t pid, int fd) : pid_(pid), fd_(fd) {
    char pattern[] = "/tmp/tallymo-trace-XXXXXX";
    int out = mkstemp(pattern);
    if (out < 0) throw std::runtime_error("no file for the trace");
    // Only the unique name is needed: strace opens the file again by path through -o.
    close(out);
    path_ = pattern;
    std::string target = std::to_string(pid);
    tracer_ = fork();
    if (tracer_ == 0) {
      // The four calls traced are the ways output can leave, sendto being how a socket's send()
      // shows up.
      execlp("strace", "strace", "-qq", "-e", "trace=write,writev,sendto,sendmsg", "-o",
             path_.c_str(), "-p", target.c_str(), static_cast<char*>(nullptr));
      // Reached only when strace can't be run. _exit skips the destructors and stdio buffers
      // copied from the parent, and the wait below then runs out.
      _exit(127);
    }
    // Up to 500 looks 10 ms apart, so about 5 s before giving up.
    for (int i = 0; i < 500 && !Traced(); ++i) Settle(10);
    if (!Traced()) throw std::runtime_error("strace did not attach (is it installed?)");
  }
  ~WriteTrace() {
    // Still positive only when the phase ended without Stop(), as when a failed answer throws.
    if (tracer_ > 0) Stop();
    unlink(path_.c_str());
  }
  // Detaches and counts.
  long Stop() {
    Settle(60);  // the door is waiting again
    // On SIGINT strace detaches and leaves the door running. Waiting for its exit ensures the
    // trace file is complete before it is read.
    kill(tracer_, SIGINT);
    waitpid(tracer_, nullptr, 0);
    tracer_ = -1;
    std::ifstream trace(path_);
    long count = 0;
    // For descriptor 1 this is "(1,": the comma keeps "write(10, ..." from matching.
    std::string prefix = "(" + std::to_string(fd_) + ",";
    for (std::string line; std::getline(trace, line);) {
      // Only the first parenthesis is compared, as the traced data may hold others.
      size_t open = line.find('(');
      if (open != std::string::npos && line.compare(open, prefix.size(), prefix) == 0) ++count;
    }
    return count;
  }

 private:
  pid_t pid_, tracer_ = -1;
  int fd_;
  std::string path_;

  static void Settle(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  // The kernel gives 0 here while nobody traces the process. "TracerPid:" is 10 characters long,
  // and atoi skips the tab after it.
  bool Traced() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
  }
};

// Write calls per answer over `answers` keys, each answer awaited.
double WritesPerAnswer(DoorProcess& door, int fd, int answers, const std::string& key,
                       const std::function<std::string()>& answered) {
  // Attached before the first key and after all set-up, so start-up output stays out of the count.
  WriteTrace trace(door.Pid(), fd);
  for (int i = 0; i < answers; ++i) {
    door.Consume();
    door.Send(key);
    Require(answered());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return static_cast<double>(trace.Stop()) / answers;
}

struct LinkName {
  CallerLink link;
  const char* name;
};
constexpr LinkName kLinks[] = {{CallerLink::kTelnetSocket, "telnet socket"},
                               {CallerLink::kStdio, "-STDIO pipes"},
                               {CallerLink::kStdioTerminal, "-STDIO pty"}};

// The descriptor number as the door itself sees it, which is what strace prints; pipes and pty
// both use standard output.
int CallerFd(CallerLink link) {
  return link == CallerLink::kTelnetSocket ? DoorLaunch{}.doorDescriptor : 1;
}

Rows WritesOn(const BenchOptions& options, const LinkName& link, int samples) {
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  int fd = CallerFd(link.link);
  auto door = StartDoorAt(options, dir, files, Caller{}, DoorStage::kMenu, link.link);
  double redraw =
      WritesPerAnswer(*door, fd, samples, "R", [&] { return ExpectMenu(*door, files, {}); });
  // This check returns at once without looking at the output, so writes have only the pauses in
  // WritesPerAnswer and Stop to appear in. The row has no limit and can't fail.
  double unknown = WritesPerAnswer(*door, fd, samples, "X", [] { return ""; });
  // One vote a caller: each digit is a new caller's.
  double digits = 0;
  // Each voter costs a door start, hence at most 3; samples is at least 1, so the division below
  // is never by zero.
  int voters = std::min(samples, 3);
  for (int i = 0; i < voters; ++i) {
    Caller caller;
    caller.name = "Bench Voter " + std::to_string(i);
    auto voter = StartDoorAt(options, dir, files, caller, DoorStage::kMenu, link.link);
    voter->Send("V");
    Require(Expect(*voter, "ballot", files.Wire("vote5.rip")));
    // Tracing starts after the ballot has arrived, so the writes that drew it aren't counted.
    digits += WritesPerAnswer(*voter, fd, 1, "1",
                              [&] { return Expect(*voter, "thanks", files.Wire("vote7.rip")); });
    voter->Kill();
  }
  double digit = digits / voters;
  std::string title = std::string("writes per answer, ") + link.name;
  return {
      {title, "R (menu redraw)", Fixed(redraw, 2), "-", "<= 2", redraw <= 2},
      {"", "ballot digit", Fixed(digit, 2), "-", "<= 2", digit <= 2},
      {"", "unknown key", Fixed(unknown, 2), "-", "-", true},
  };
}

// A picture of `size` bytes without 0xFF (so telnet and plain bytes are the same).
std::string Picture(size_t size) {
  std::string bytes;
  const std::string line = "!|L0000001010|c0F|Y00000100|@2020TALLYMO\r\n";
  while (bytes.size() < size) bytes += line;
  // Cuts the last line short: for 65536 bytes, 1561 lines of 42 bytes make 65562, and the final
  // line keeps 16 bytes.
  bytes.resize(size);
  return bytes;
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds from `key` until the whole `picture` has arrived.
double PictureTime(DoorProcess& process, const std::string& key, const std::string& picture) {
  // Done before the clock starts, so an earlier copy of the same picture can't satisfy the wait.
  process.Consume();
  auto start = Clock::now();
  process.Send(key);
  // The size test spares a search while too little has come; find allows for other bytes around
  // the picture.
  bool whole = process.WaitUntil(
      [&](std::string_view s) { return s.size() >= picture.size() && s.find(picture) != s.npos; },
      10);
  if (!whole) {
    throw std::runtime_error(
        "the picture did not arrive whole (" + std::to_string(process.Unread().size()) +
        " bytes came: " + Printable(std::string(process.Unread().substr(0, 400))) + ")");
  }
  return MillisecondsSince(start);
}

Rows PictureOn(const BenchOptions& options, CallerLink doorLink, CallerLink baseLink,
               const char* name, int samples) {
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  std::string picture = Picture(64 * 1024);
  // Must precede both starts: the baseline reads its file once, before its first answer.
  dir.Write(files.fileNames[0], picture);
  auto door = StartDoorAt(options, dir, files, Caller{}, DoorStage::kMenu, doorLink);
  auto echo = StartBaseline(options, dir, baseLink, {"-F" + dir.PathOf(files.fileNames[0])});
  std::vector<double> doorTimes, echoTimes;
  for (int i = 0; i < samples; ++i) {
    doorTimes.push_back(PictureTime(*door, "A", picture));  // A shows picture 1
    // The prompt and then the menu must be back before the next "A", and neither wait is timed.
    Require(Expect(*door, "return prompt", files.Wire("vote4.rip")));
    door->Send(" ");
    Require(ExpectMenu(*door, files, {}));
    // The baseline answers any key with the file. Alternating it with the door spreads changes in
    // machine load over both.
    echoTimes.push_back(PictureTime(*echo, "x", picture));
  }
  // Medians keep one slow send from deciding: 0.6 ms against 0.5 ms gives 1.2, within the limit.
  double ratio = Median(doorTimes) / Median(echoTimes);
  return {
      {std::string("64 KB picture, ") + name, "key to last byte, median ms",
       Fixed(Median(doorTimes), 3), Fixed(Median(echoTimes), 3), "-", true},
      {"", "ratio to the baseline", Fixed(ratio, 2), "1.00", "<= 1.5", ratio <= 1.5},
  };
}

}  // namespace

Rows RunWritesBench(const BenchOptions& options) {
  // Between 1 and 50: 200 latency samples give 10, and 15 give 0, raised to 1.
  int samples = std::max(1, std::min(options.latencySamples / 20, 50));
  Rows rows;
  for (const LinkName& link : kLinks) {
    std::fprintf(stderr, "writes: %d answers on %s\n", samples, link.name);
    Rows some = WritesOn(options, link, samples);
    rows.insert(rows.end(), some.begin(), some.end());
  }
  return rows;
}

Rows RunPictureBench(const BenchOptions& options) {
  int samples = std::max(1, std::min(options.latencySamples / 10, 100));
  std::fprintf(stderr, "picture: %d sends of 64 KB per link\n", samples);
  // Plain bytes on both sides, so the reader's telnet decoding weighs on neither.
  Rows rows =
      PictureOn(options, CallerLink::kRawSocket, CallerLink::kRawSocket, "-RAW socket", samples);
  // The picture must arrive unaltered here too, so the baseline puts its terminal in raw mode,
  // where newlines aren't translated.
  Rows pty = PictureOn(options, CallerLink::kStdioTerminal, CallerLink::kStdioTerminal,
                       "-STDIO pty", samples);
  rows.insert(rows.end(), pty.begin(), pty.end());
  return rows;
}
