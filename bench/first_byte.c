/* The yardstick for the door's start-up: the least a program started on a caller link can
 * do before its first byte. It writes one byte to descriptor n of -H<n> (else standard
 * output) and then waits for the caller to hang up. Other words are ignored, so it takes
 * the door's command line. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int fd = 1;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "-H", 2) == 0) fd = atoi(argv[i] + 2);
  }
  if (write(fd, "!", 1) != 1) return 1;
  char byte;
  while (read(fd, &byte, 1) > 0) {
  }
  return 0;
}
