#include "dropfile/error_log.h"

#include "platform/files.h"
#include "platform/platform.h"

std::string ErrorLogPath() {
  std::string found = ResolvePath("VESTRL.ERR");
  return found.empty() ? "VESTRL.ERR" : found;
}

int AppendToErrorLog(const std::string& lines) {
  return AppendToFile(ErrorLogPath(), lines);
}

std::string ErrorLogDiagnostic(const std::string& line) {
  return "tallymo: " + line + "\r\n";
}

void SysopDiagnostic(const std::string& line) {
  Os().Diagnostic(line);
  // Where the log cannot be written the line has still gone the other ways.
  AppendToErrorLog(ErrorLogDiagnostic(line));
}
