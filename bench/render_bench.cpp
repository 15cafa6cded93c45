// The RIP renderer's speed: a whole screen (the menu, and the largest sample picture after
// it), bytes in to frame out, as the sysop's screen will draw it after each answer.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/bench_support.h"
#include "rip/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadDoorFile(const BenchOptions& options, const std::string& name) {
  std::ifstream in(options.doorDir + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

double MedianDrawMs(const std::string& stream, int samples) {
  std::vector<double> times;
  for (int i = 0; i < samples; ++i) {
    auto start = Clock::now();
    rip::Renderer renderer;
    renderer.Feed(stream);
    renderer.Finish();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return Median(times);
}

}  // namespace

Rows RunRenderBench(const BenchOptions& options) {
  int samples = std::max(20, std::min(options.latencySamples, 500));
  std::fprintf(stderr, "render: %d draws per screen\n", samples);
  struct Screen {
    const char* name;
    std::vector<const char*> files;
  };
  const Screen screens[] = {
      {"menu", {"vote2.rip"}},
      {"menu, then the flower picture", {"vote2.rip", "flower.rip"}},
      {"ballot", {"vote5.rip"}},
  };
  Rows rows;
  for (const Screen& screen : screens) {
    std::string stream;
    for (const char* file : screen.files) stream += ReadDoorFile(options, file);
    double ms = MedianDrawMs(stream, samples);
    rows.push_back({rows.empty() ? "RIP screen drawn" : "",
                    std::string(screen.name) + ", median ms", Fixed(ms, 3), "-", "< 2", ms < 2});
  }
  return rows;
}
