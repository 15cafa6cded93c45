// Facts about descriptors: those the door inherits from its host, and the plain files it
// opens.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>

// True when `descriptor` is open and is a socket (fstat), as a host passes a caller's
// connection; false for a closed descriptor, a file, a pipe or a terminal.
bool IsSocketDescriptor(int descriptor);
// True when standard input and standard output are both terminals.
bool StandardIoIsTerminal();
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
// Opens `path` with `flags` (O_NOCTTY and O_CLOEXEC added) without waiting on a FIFO or
// a device, and keeps it only when it is a regular file, in blocking mode again. -1 with
// errno set when it cannot be opened, EINVAL when it is something else. The file's size as
// it was opened goes to `size` when given.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0, uint64_t* size = nullptr);
