// PCBOARD.DAT, the BBS's text configuration: line 29 names the user file, line 78 says
// whether the sysop wants the next call for himself.
#include <algorithm>
#include <optional>
#include <string>

#include "base/fault.h"
#include "dropfile/pcboard.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

constexpr int kUsersPathLine = 29;
constexpr int kSysopNextLine = 78;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

std::string PcboardDatPath() {
  std::optional<std::string> named = Os().GetEnv("PCBDAT");
  if (named && !named->empty()) {
    std::string found = ResolvePath(*named);
    return found.empty() ? *named : found;
  }
  // Beside the drop file, whichever of the two names it has.
  return SiblingOpenPath("PCBOARD.DAT");
}

// BBS software on DOS writes line 29 as C:\PCB\MAIN\USERS; on this host the file is
// usually copied beside PCBOARD.DAT under the same name.
std::string UserFileOpenPath(const std::string& line29, const std::string& datPath) {
  std::string path = Trim(line29);
  if (path.empty()) return "";
  std::string found = ResolvePath(path);
  if (!found.empty()) return found;
  std::replace(path.begin(), path.end(), '\\', '/');
  found = ResolvePath(path);
  if (!found.empty()) return found;
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return "";
  return ResolvePath(FolderOf(datPath) + name);
}

void TakePcboardDatLines(const std::vector<std::string>& lines, const std::string& datPath) {
  if (lines.size() < static_cast<size_t>(kPcboardDatLines)) throw Fault{kInputPastEnd};
  session.pcbUsersPath = lines[kUsersPathLine - 1];
  session.pcbUsersOpenPath = UserFileOpenPath(session.pcbUsersPath, datPath);
  if (session.sysopNextFlag == " " && NumericValue(lines[kSysopNextLine - 1]) == -1) {
    session.sysopNextFlag.assign(1, 'X');
  }
}

void ReadPcboardDat() {
  std::string path = PcboardDatPath();
  if (!IsPlainFile(path)) throw Fault{kFileNotFound};
  std::optional<std::vector<std::string>> lines = ReadTextLines(path);
  if (!lines) throw Fault{kPathFileAccessError};
  TakePcboardDatLines(*lines, path);
}
