// The ten drop-file formats, recognised by the end of the drop file's name, and the
// dispatch to each family's reader and writer.
#include <cmath>
#include <initializer_list>

#include "dropfile/dropfile.h"
#include "dropfile/session.h"
#include "kernel/kernel.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

// Table order is the order of the tests: the first row whose name test holds wins.
const std::vector<DropFileFormat> kFormats = {
    {kPcboardSys, "PCBOARD.SYS", false, 50, nullptr, nullptr},
    {kUsersSys, "USERS.SYS", false, 0, nullptr, nullptr},
    {kDoorSys, "DOOR.SYS", false, 30, ReadDoorSys, WriteDoorSys},
    {kCallinfoBbs, "CALLINFO.BBS", false, 20, nullptr, nullptr},
    {kChainTxt, "CHAIN.TXT", false, 130, nullptr, nullptr},
    {kDorinfoDef, "DORINFO", true, 40, nullptr, nullptr},
    {kSfdoorsDat, "SFDOORS.DAT", false, 120, nullptr, nullptr},
    {kUserinfoDat, "USERINFO.DAT", false, 75, nullptr, nullptr},
    {kGtuserBbs, "GTUSER.BBS", false, 45, nullptr, nullptr},
    {kTribbsSys, "TRIBBS.SYS", false, 73, nullptr, nullptr},
};

// DORINFOx.DEF carries the node in its name, so its test is containment in the last
// 12 characters; every other name must end the path exactly.
bool NameMatches(const DropFileFormat& format, const std::string& upperPath) {
  std::string name = format.name;
  if (format.containment) return RightText(upperPath, 12).find(name) != std::string::npos;
  return RightText(upperPath, name.size()) == name;
}

[[noreturn]] void ConfigurationError() {
  Os().Bell();
  ConsoleScreen& screen = Os().Screen();
  for (const char* line :
       {"", "Configuration error!  You must specify the path to one of the following:",
        "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
        "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, or TRIBBS.SYS."}) {
    screen.Write(std::string(line) + "\r\n");
  }
  PauseSeconds(3);
  throw DoorExit{};
}

}  // namespace

const std::vector<DropFileFormat>& DropFileFormats() {
  return kFormats;
}

const DropFileFormat* FindDropFileFormat(const std::string& upperPath) {
  for (const DropFileFormat& format : kFormats) {
    if (NameMatches(format, upperPath)) return &format;
  }
  return nullptr;
}

void ReadDropFile() {
  const DropFileFormat* format = FindDropFileFormat(session.dropFilePath);
  if (!format || !format->read) ConfigurationError();
  format->read();
}

// Types without a writer (read-only formats, or none read at all) write nothing.
void WriteDropFile() {
  for (const DropFileFormat& format : kFormats) {
    if (format.type == session.dropFileType && format.write) {
      format.write();
      return;
    }
  }
}

void RequireFile(const std::string& path, int locationCode) {
  if (FileExists(path)) return;
  ConsoleScreen& screen = Os().Screen();
  screen.ClearAll();
  Os().Bell();
  screen.SetColour(12, 0);
  screen.MoveCursor(19, 20);
  screen.Write("Error reading System File!!");
  PauseSeconds(3);
  ReportError(kFileNotFound, static_cast<int16_t>(locationCode));
}

int16_t PortFromText(const std::string& text) {
  return NumberField16(text.size() > 3 ? text.substr(3) : "");
}

int16_t MinuteOfDay(const std::string& text) {
  return ToInt16(NumericValue(LeftText(text, 2)) * 60 + NumericValue(RightText(text, 2)));
}
