// The yardstick for the door's figures: the least a program on a caller link can do. It
// blocks in read() and writes every byte straight back. With -H<n> it uses descriptor n
// both ways (as the door does with an inherited socket); otherwise standard input to
// standard output. With -F<path> it answers every read with the whole file in one write
// instead (the least a door can do to send a picture). On a terminal it reads raw bytes.
// Other words are ignored, so it takes the door's command line.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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
  std::string answer;
  bool fileAnswer = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-H", 2) == 0) in = out = std::atoi(argv[i] + 2);
    if (std::strncmp(argv[i], "-F", 2) == 0) {
      std::ifstream file(argv[i] + 2, std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      answer = bytes.str();
      fileAnswer = true;
    }
  }
  termios modes;
  if (tcgetattr(in, &modes) == 0) {
    cfmakeraw(&modes);
    tcsetattr(in, TCSANOW, &modes);
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;  // the caller hung up
    bool sent = fileAnswer ? WriteAll(out, answer.data(), static_cast<ssize_t>(answer.size()))
                           : WriteAll(out, buffer, n);
    if (!sent) return 0;
  }
}
