// Format 2: USERS.SYS as the drop file, with PCBOARD.SYS beside it and PCBOARD.DAT and the
// user file (or USERS.SYS alone where neither is there), read, written back and read again.
#include "fuzz/fuzz_support.h"
#include "fuzz/pcboard_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return CheckPcboardFlow(kUsersSys, data, size);
}
