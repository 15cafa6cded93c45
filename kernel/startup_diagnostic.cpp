// The sysop's plain account of a failure the error trap reports. A host that gives the
// door no terminal shows the sysop nothing of the error screen, and VESTRL.ERR lands in
// whatever directory the host started the door in; this line says what failed and where.
#include "kernel/startup_diagnostic.h"

#include <string>

#include "base/fault.h"
#include "base/text.h"
#include "dropfile/dropfile.h"
#include "kernel/door_directory_rule.h"
#include "kernel/error_trap.h"
#include "kernel/kernel_state.h"
#include "platform/files.h"

namespace {

DoorDirectoryRule doorDirectoryRule = nullptr;

const char* Failure(int16_t code) {
  const FaultTexts* texts = TextsOfFault(code);
  return texts && texts->doorAccount ? texts->doorAccount : ErrorMessage(code);
}

// `folder` is "" for the current directory or ends in "/".
bool HoldsDoorFiles(const std::string& folder) {
  return doorDirectoryRule && doorDirectoryRule(folder.empty() ? "." : folder).empty();
}

// What failed, then the number and message of the error screen and VESTRL.ERR, so the
// line can be matched with them.
std::string FailureWithNumber(int16_t code) {
  std::string failure = Failure(code);
  std::string message = ErrorMessage(code);
  std::string number = "error " + std::to_string(code);
  return failure + " (" + (failure == message ? number : number + ", " + message) + ")";
}

// The configuration file's folder with its trailing "/", "" when it is the current one.
std::string ConfigurationFolder() {
  std::string path = ResolvePath(Trim(kernel.configPath));
  if (path.empty()) path = Trim(kernel.configPath);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

void SetDoorDirectoryRule(DoorDirectoryRule rule) {
  doorDirectoryRule = rule;
}

std::string WrongDirectoryHint() {
  std::string folder = ConfigurationFolder();
  if (folder.empty() || HoldsDoorFiles("") || !HoldsDoorFiles(folder)) return "";
  return "; the current directory holds none of the poll's files, but the configuration "
         "file's directory " +
         folder + " does: start the door there";
}

// A side file the drop-file step was on is what failed, not the drop file.
std::string StartupFailureText(int16_t code) {
  const std::string& side = dropFileInput.fileInUse;
  std::string subject = side.empty() ? kernel.startupFileKind + " " + kernel.startupFilePath : side;
  return subject + ": " + FailureWithNumber(code) + WrongDirectoryHint();
}

std::string FaultDiagnosticText(int16_t code, const char* file) {
  const std::string& side = dropFileInput.fileInUse;
  std::string subject = file ? std::string("file ") + file + ": " : side.empty() ? "" : side + ": ";
  return subject + FailureWithNumber(code) + WrongDirectoryHint();
}
