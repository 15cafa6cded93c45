// One fuzz target per text drop-file format shares this check; each target names only the
// format and the file name the configuration gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dropfile/dropfile.h"

// The input is the drop file, then (after the part separator) the DOOR.SYS beside it, then
// lines 5 and 6 of the configuration file. The door starts through the configuration
// file; a run that started reads the same caller again from what it wrote back, writing a
// second time gives the same bytes, and a read-only format leaves its file as it was.
// An inherited descriptor becomes the caller's link only when it is a socket above 2.
int CheckTextDropFile(DropFileType type, const char* fileName, const uint8_t* data, size_t size);
