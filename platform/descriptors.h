// Facts about descriptors the door inherits from its host.
#pragma once

// True when `descriptor` is open and is a socket (fstat), as a host passes a caller's
// connection; false for a closed descriptor, a file, a pipe or a terminal.
bool IsSocketDescriptor(int descriptor);
// True when standard input and standard output are both terminals.
bool StandardIoIsTerminal();
