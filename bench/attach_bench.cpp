// The caller's key-to-answer time with nobody watching, with a viewer attached that reads
// everything, and with a viewer that attached and then never reads again.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "bench/bench_support.h"
#include "console/console_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// A viewer speaking the socket's protocol directly, so the benchmark controls whether
// it reads.
class RawViewer {
 public:
  RawViewer(const std::string& path, bool reads) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect to " + path);
    }
    std::string hello = Frame(ConsoleMessage::kHello,
                              std::string{char(kConsoleProtocolVersion), char(kAttachPurpose)});
    if (send(fd_, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) {
      throw std::runtime_error("cannot greet the door");
    }
    if (reads) reader_ = std::thread([this] { ReadAll(); });
  }
  ~RawViewer() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(fd_);
  }
  long Received() const { return received_; }
  // True when the door has closed the connection (reading what is left first).
  bool DroppedByDoor() {
    char buffer[65536];
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 1000) <= 0) return false;
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return n == 0;
    }
  }

 private:
  void ReadAll() {
    char buffer[65536];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      received_ += n;
    }
  }
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<long> received_{0};
  std::thread reader_;
};

double FirstByteMs(DoorProcess& door, const char* key) {
  door.Consume();
  auto start = Clock::now();
  door.Send(key);
  if (!door.ReadSome(5)) throw std::runtime_error(std::string("no answer to ") + key);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// First-byte times, in milliseconds, of `samples` keys that go back and forth between the
// help screen and the menu, so the local screen (and what a viewer is sent) changes on
// every key.
std::vector<double> KeyTimes(DoorProcess& door, const PollFiles& files, int samples) {
  std::vector<double> times;
  for (int i = 0; i < samples; i += 2) {
    times.push_back(FirstByteMs(door, "H"));
    Require(Expect(door, "help screen", files.Wire("vote9.rip")));
    times.push_back(FirstByteMs(door, " "));
    Require(ExpectMenu(door, files, {}));
  }
  return times;
}

}  // namespace

Rows RunAttachBench(const BenchOptions& options) {
  DoorDirectory dir(options.doorDir);
  PollFiles files = PollFiles::Load(dir);
  auto door = StartDoorAt(options, dir, files, Caller{}, DoorStage::kMenu);
  if (!dir.WaitForNodeSocket()) throw std::runtime_error("the door placed no console socket");
  int samples = std::max(options.latencySamples, 1);
  std::string socketPath = dir.PathOf("nodes/1.sock");
  std::fprintf(stderr, "attach: %d keys each alone, watched, and with a stuck viewer\n", samples);
  // The three cases take turns in short blocks, so a drift of the machine's speed during
  // the run falls on all of them alike.
  constexpr int kRounds = 10;
  int block = std::max(samples / kRounds, 2);
  std::vector<double> alone, watched, stuck;
  long watchedBytes = 0;
  bool dropped = false;
  auto append = [](std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  for (int round = 0; round < kRounds; ++round) {
    append(alone, KeyTimes(*door, files, block));
    {
      RawViewer viewer(socketPath, true);
      append(watched, KeyTimes(*door, files, block));
      watchedBytes += viewer.Received();
    }
    RawViewer viewer(socketPath, false);
    append(stuck, KeyTimes(*door, files, block));
    dropped = dropped || viewer.DroppedByDoor();
  }
  double base = Median(alone);
  auto ratio = [&](const std::vector<double>& t) { return Fixed(Median(t) / base, 2); };
  std::string title = "viewer attached, " + std::to_string(alone.size()) + " keys each";
  return {
      {title, "first byte, median ms: alone", Fixed(base, 3), "-", "-", true},
      {"", "  with a reading viewer (ratio)",
       Fixed(Median(watched), 3) + " (" + ratio(watched) + ")", "-", "< 2",
       Median(watched) / base < 2},
      {"", "  with a stuck viewer (ratio)", Fixed(Median(stuck), 3) + " (" + ratio(stuck) + ")",
       "-", "< 2", Median(stuck) / base < 2},
      {"", "first byte, p99 ms: alone / reading / stuck",
       Fixed(Percentile(alone, 0.99), 3) + " / " + Fixed(Percentile(watched, 0.99), 3) + " / " +
           Fixed(Percentile(stuck, 0.99), 3),
       "-", "-", true},
      {"", "bytes sent to the reading viewer per key",
       Fixed(static_cast<double>(watchedBytes) / static_cast<double>(watched.size()), 0), "-", "-",
       true},
      {"", "stuck viewer dropped by the door", dropped ? "yes" : "no (nothing overflowed)", "-",
       "-", true},
  };
}
