// Both ends of bench/rtt_link.sh, the door's answers over a delayed TCP link.
//
//   rtt_link serve --port P --program BIN (--door-dir DIR | --file F)
//     Accepts one TCP connection and runs BIN on it as a BBS would: the socket as
//     descriptor 5, "-H5". With --door-dir BIN is a door run in a scratch copy of DIR
//     with a caller's DOOR.SYS; with --file it is the echo baseline answering each key
//     with one write of F. Ends when the program does (killed after 600 s).
//   rtt_link call --host A --port P --label L (--door-dir DIR [--save OUT] | --file F --key K)
//     The caller. Against a door: answers the RIP question, reaches the menu, then times
//     R (menu redraw) and A (picture 1 and its return prompt). Against the baseline: times
//     key K answered with the file. Prints one line per key: label, key, round trip, bytes,
//     medians of key to first byte and key to last byte in ms, the slowest last byte, and the
//     medians in round trips.
//
// The whole answer: the door's first answer to a key is taken as everything until the link
// is quiet for a second (20 round trips); it must hold what the caller must see (the whole
// menu; the picture then the return prompt). Each timed answer must then be those bytes
// exactly, its last byte is the one that completes them, and a further 300 ms of quiet
// proves nothing followed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

std::map<std::string, std::string> Options(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0)
      throw std::runtime_error("bad word " + std::string(argv[i]));
    options[argv[i] + 2] = argv[i + 1];
  }
  return options;
}

std::string Need(const std::map<std::string, std::string>& options, const std::string& name) {
  auto found = options.find(name);
  if (found == options.end()) throw std::runtime_error("--" + name + " is missing");
  return found->second;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Serve(const std::map<std::string, std::string>& options) {
  std::string program = Need(options, "program");
  std::unique_ptr<DoorDirectory> dir;
  std::vector<std::string> words = {program};
  std::string workDir = "/tmp";
  if (options.count("door-dir")) {
    dir = std::make_unique<DoorDirectory>(options.at("door-dir"));
    words.push_back(AddCaller(*dir, Caller{}));
    workDir = dir->Path();
  } else {
    words.push_back("-F" + Need(options, "file"));
  }
  words.push_back("-H5");

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(Need(options, "port").c_str())));
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0) {
    Fail("cannot listen");
  }
  pollfd waiting = {listener, POLLIN, 0};
  if (poll(&waiting, 1, 30000) <= 0) Fail("no caller within 30 s");
  int link = accept4(listener, nullptr, nullptr, 0);  // inherited by the program
  if (link < 0) Fail("accept");
  close(listener);

  pid_t child = fork();
  if (child == 0) {
    if (dup2(link, 5) < 0 || chdir(workDir.c_str()) != 0) _exit(127);
    if (link != 5) close(link);
    unsetenv("TALLYMO_CONSOLE");  // the local console stays headless
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(link);
  if (child < 0) Fail("fork");
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  std::fprintf(stderr, "rtt_link: %s killed after 600 s\n", program.c_str());
  return 1;
}

// The caller's end of the connection.
class Link {
 public:
  Link(const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) Fail("bad address " + host);
    // The listener may not be up yet: a refused connect is tried again, for up to 10 s.
    auto giveUp = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      auto start = Clock::now();
      if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        connectMs_ = MillisecondsSince(start);  // SYN to SYN-ACK: one round trip
        break;
      }
      close(fd_);
      if (Clock::now() > giveUp) Fail("cannot connect to " + host);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Link() { close(fd_); }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  double ConnectMs() const { return connectMs_; }
  // The kernel's smoothed round trip of the connection, ms.
  double SmoothedRttMs() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
    return info.tcpi_rtt / 1000.0;
  }

  void Send(const std::string& keys) {
    if (write(fd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Fail("send");
  }
  // Reads what comes within `ms`; false when nothing came. Records each arrival's time.
  bool Read(int ms) {
    pollfd ready = {fd_, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0) return false;
    char buffer[65536];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    lastAt_ = Clock::now();
    bytes_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  // Reads until `ms` pass with nothing new (or the link closes), at most 20 s.
  void ReadUntilQuiet(int ms) {
    auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (Read(ms) && Clock::now() < giveUp) {
    }
  }
  // Reads until `done(bytes)`, at most `seconds`.
  template <typename Done>
  bool ReadUntil(Done done, double seconds) {
    auto giveUp = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done(bytes_)) {
      if (closed_ || Clock::now() > giveUp) return false;
      Read(100);
    }
    return true;
  }
  std::string Take() {
    std::string taken;
    taken.swap(bytes_);
    return taken;
  }
  const std::string& Bytes() const { return bytes_; }
  Clock::time_point LastAt() const { return lastAt_; }

 private:
  int fd_ = -1;
  double connectMs_ = 0;
  bool closed_ = false;
  std::string bytes_;
  Clock::time_point lastAt_;
};

// Telnet commands removed and IAC IAC undone: what the caller's terminal shows.
std::string Decoded(const std::string& wire) {
  std::string text;
  for (size_t i = 0; i < wire.size(); ++i) {
    auto b = static_cast<unsigned char>(wire[i]);
    if (b != 255 || i + 1 == wire.size()) {
      text += wire[i];
      continue;
    }
    auto command = static_cast<unsigned char>(wire[++i]);
    if (command == 255) {
      text += wire[i];
    } else if (command >= 251) {  // WILL, WONT, DO, DONT and their option
      ++i;
    } else if (command == 250) {  // SB ... IAC SE
      size_t end = wire.find("\xff\xf0", i);
      i = end == std::string::npos ? wire.size() : end + 1;
    }
  }
  return text;
}

struct Timing {
  std::vector<double> firstMs, lastMs;
};

// Times one key whose whole answer is `answer`; `after` brings the door back to where the
// key is taken again.
void TimeKey(Link& link, const std::string& key, const std::string& answer, Timing& timing) {
  link.Take();
  auto start = Clock::now();
  link.Send(key);
  if (!link.Read(10000)) Fail("no answer to " + key);
  timing.firstMs.push_back(MillisecondsSince(start));
  auto whole = [&](const std::string& got) { return got.size() >= answer.size(); };
  if (!link.ReadUntil(whole, 20)) Fail("the answer to " + key + " did not arrive whole");
  timing.lastMs.push_back(std::chrono::duration<double, std::milli>(link.LastAt() - start).count());
  if (link.Read(300) || link.Bytes() != answer) {
    throw std::runtime_error("the answer to " + key +
                             " differs from the first one: " + Printable(link.Bytes()));
  }
}

void Report(const std::string& label, const std::string& key, const Link& link, size_t bytes,
            const Timing& timing) {
  double rtt = link.ConnectMs();
  double first = Median(timing.firstMs), last = Median(timing.lastMs);
  double worst = Percentile(timing.lastMs, 1);
  std::printf("%-12s %-3s %6.1f %6.1f %6zu %8.1f %8.1f %8.1f %6.2f %6.2f %3zu\n", label.c_str(),
              key.c_str(), rtt, link.SmoothedRttMs(), bytes, first, last, worst, first / rtt,
              last / rtt, timing.lastMs.size());
  std::fflush(stdout);
}

void Save(const std::map<std::string, std::string>& options, const std::string& name,
          const std::string& bytes) {
  if (!options.count("save")) return;
  std::ofstream out(options.at("save") + "/" + name, std::ios::binary);
  out << bytes;
}

int CallDoor(const std::map<std::string, std::string>& options, Link& link, int samples) {
  DoorDirectory dir(options.at("door-dir"));
  PollFiles files = PollFiles::Load(dir);
  std::string label = Need(options, "label");
  auto shows = [&](const std::string& what) {
    return
        [&, what](const std::string& got) { return Decoded(got).find(what) != std::string::npos; };
  };
  if (!link.ReadUntil(shows(kRipQuestion), 20)) Fail("no RIP question: " + Printable(link.Bytes()));
  link.ReadUntilQuiet(500);
  link.Take();
  link.Send("C");
  if (!link.ReadUntil(shows(files.Wire("vote1.rip")), 20)) Fail("no title screen");
  link.ReadUntilQuiet(500);
  link.Take();
  auto menuShown = [&](const std::string& got) {
    return MenuProblem(Decoded(got), files, {}).empty();
  };
  link.Send(" ");
  if (!link.ReadUntil(menuShown, 20)) Fail("no menu: " + Printable(link.Bytes()));
  link.ReadUntilQuiet(500);

  // The whole answers, as the door gives them the first time.
  link.Take();
  link.Send("R");
  link.ReadUntilQuiet(1000);
  std::string redraw = link.Take();
  if (!menuShown(redraw)) Fail("R did not redraw the whole menu: " + Printable(redraw));
  link.Send("A");
  link.ReadUntilQuiet(1000);
  std::string picture = link.Take();
  std::string shown = Decoded(picture);
  size_t at = shown.find(files.raw.at(files.fileNames[0]));
  if (at == std::string::npos || shown.find(files.Wire("vote4.rip"), at) == std::string::npos) {
    Fail("A did not show picture 1 and the return prompt: " + Printable(picture));
  }
  Save(options, "redraw.bin", redraw);
  Save(options, "picture.bin", picture);
  link.Send(" ");
  if (!link.ReadUntil(menuShown, 20)) Fail("no menu after the picture");
  link.ReadUntilQuiet(500);

  Timing redraws, pictures;
  for (int i = 0; i < samples; ++i) {
    TimeKey(link, "R", redraw, redraws);
    TimeKey(link, "A", picture, pictures);
    link.Take();
    link.Send(" ");
    if (!link.ReadUntil(menuShown, 20)) Fail("no menu after the picture");
    link.ReadUntilQuiet(300);
  }
  Report(label, "R", link, redraw.size(), redraws);
  Report(label, "A", link, picture.size(), pictures);
  link.Send("Q");
  link.ReadUntilQuiet(1000);
  return 0;
}

int CallBaseline(const std::map<std::string, std::string>& options, Link& link, int samples) {
  std::string answer = ReadFile(Need(options, "file"));
  std::string key = Need(options, "key");
  Timing timing;
  TimeKey(link, key, answer, timing);  // the first, as the door's first answer is learnt
  timing = {};
  for (int i = 0; i < samples; ++i) {
    TimeKey(link, key, answer, timing);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  Report(Need(options, "label"), key, link, answer.size(), timing);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  try {
    if (argc < 2) throw std::runtime_error("usage: rtt_link serve|call --WORD VALUE ...");
    std::string mode = argv[1];
    auto options = Options(argc, argv);
    if (mode == "serve") return Serve(options);
    if (mode != "call") throw std::runtime_error("no mode " + mode);
    Link link(Need(options, "host"), std::atoi(Need(options, "port").c_str()));
    int samples = options.count("samples") ? std::atoi(options.at("samples").c_str()) : 10;
    return options.count("door-dir") ? CallDoor(options, link, samples)
                                     : CallBaseline(options, link, samples);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rtt_link: %s\n", error.what());
    return 1;
  }
}
