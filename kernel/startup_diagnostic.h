// The sysop's one-line accounts of a failed start-up or a trapped fault.
#pragma once

#include <cstdint>
#include <string>

// The sysop's one-line account of a start-up file failure with error `code`: what failed,
// the path tried, and where the poll's files are when the current directory lacks them.
std::string StartupFailureText(int16_t code);
// The sysop's one-line account of any other failure the error trap reports: the file it
// concerns (when `file` names one), what went wrong, the error number and message, and
// the same hint about the poll's files when the current directory lacks them.
std::string FaultDiagnosticText(int16_t code, const char* file);
// "; the current directory holds none ... start the door there" when the current
// directory holds none of the poll's files but the configuration file's directory does;
// "" otherwise.
std::string WrongDirectoryHint();
