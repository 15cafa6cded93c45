#include "platform/descriptors.h"

#include <sys/stat.h>

bool IsSocketDescriptor(int descriptor) {
  struct stat info;
  if (descriptor < 0 || fstat(descriptor, &info) != 0) return false;
  return S_ISSOCK(info.st_mode);
}
