// The GTUSER.BBS reader through the shared text drop-file check.
#include "fuzz/text_drop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return CheckTextDropFile(kGtuserBbs, "GTUSER.BBS", data, size);
}
