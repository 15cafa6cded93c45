// VESTRL.ERR, the door's error log in the door directory: the error trap's lines, and
// every diagnostic line the door gives the sysop, so a host with no screen for the sysop
// and no system log still leaves him the reason.
#pragma once

#include <string>

// The log's path: an existing file of another letter case is used.
std::string ErrorLogPath();
// Appends `lines` (each ended by CR LF by the caller) to the log; 0, else the error.
int AppendToErrorLog(const std::string& lines);
// The text a diagnostic line has in the log, as standard error shows it.
std::string ErrorLogDiagnostic(const std::string& line);
// One plain line for the sysop: the system log and standard error (see Os().Diagnostic),
// and a line of its own in VESTRL.ERR.
void SysopDiagnostic(const std::string& line);
