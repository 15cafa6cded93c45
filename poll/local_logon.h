// The logon name of a local test session, typed on the sysop's keyboard.
#pragma once

#include <optional>
#include <string>

// Shows "Logon Name (Real Name): " on the local screen and reads one answer from the
// local keyboard: blanks at both ends dropped, an answer wholly in double quotes taken
// without them, an answer with a comma outside quotes refused with "Redo from start".
std::string ReadLocalLogonName();

// The answer as the prompt takes it; nullopt when it must be typed again.
std::optional<std::string> ParseLogonAnswer(const std::string& typed);
