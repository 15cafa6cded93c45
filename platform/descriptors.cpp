#include "platform/descriptors.h"

#include <sys/stat.h>
#include <unistd.h>

bool IsSocketDescriptor(int descriptor) {
  struct stat info;
  if (descriptor < 0 || fstat(descriptor, &info) != 0) return false;
  return S_ISSOCK(info.st_mode);
}

bool StandardIoIsTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}
