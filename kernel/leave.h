// The door's single exit.
#pragma once

#include <string>

[[noreturn]] void LeaveDoor(const std::string& mode);
