// What makes a folder a door directory is the poll's to say (pollfiles/, above the kernel).
// The program hands that rule down at start, as it installs the platform, and the kernel's
// diagnostics ask it where the door should have been started.
#pragma once

#include <string>

// Why `folder` is not a door directory; "" when it is one.
using DoorDirectoryRule = std::string (*)(const std::string& folder);
// Until a rule is set, no folder is taken for a door directory and no hint is given.
void SetDoorDirectoryRule(DoorDirectoryRule rule);
