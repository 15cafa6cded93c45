// The yardstick for the door's figures: the least a program on a caller link can do. It
// blocks in read() and writes every byte straight back. With -H<n> it uses descriptor n
// both ways (as the door does with an inherited socket); otherwise standard input to
// standard output. Other words are ignored, so it takes the door's command line.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool WriteAll(int fd, const char* bytes, ssize_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int in = 0, out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-H", 2) == 0) in = out = std::atoi(argv[i] + 2);
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;  // the caller hung up
    if (!WriteAll(out, buffer, n)) return 0;
  }
}
