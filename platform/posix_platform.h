// The platform of the real programs: the host's clock, environment, the caller link over
// a serial device, an inherited socket or standard input/output, and the sysop's terminal.
#pragma once

#include <memory>

#include "platform/platform.h"

std::unique_ptr<Platform> MakePosixPlatform();
