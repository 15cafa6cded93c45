// The drop-file formats, recognised by the end of the drop file's name, and the
// dispatch to each family's reader and writer.
#include <cmath>

#include "dropfile/drop_file_engine.h"
#include "dropfile/pcboard.h"
#include "platform/files.h"
#include "session/session.h"

namespace {

// Table order is the order of the tests: the first row whose name test holds wins. The
// PCBoard user file keeps the security level in one byte.
const std::vector<DropFileFormat> kFormats = {
    {kPcboardSys, "PCBOARD.SYS", NameRule::kEndsWith, 50, nullptr, ReadPcboardFormat,
     WritePcboardFormat, true, 0, 255},
    {kUsersSys, "USERS.SYS", NameRule::kEndsWith, 0, nullptr, ReadPcboardFormat, WritePcboardFormat,
     true, 0, 255},
    {kDoorSys, "DOOR.SYS", NameRule::kEndsWith, 30, &kDoorSysLayout, ReadTextFormat,
     WriteTextFormat},
    {kCallinfoBbs, "CALLINFO.BBS", NameRule::kEndsWith, 20, &kCallinfoBbsLayout, ReadTextFormat,
     WriteTextFormat},
    {kChainTxt, "CHAIN.TXT", NameRule::kEndsWith, 130, &kChainTxtLayout, ReadTextFormat, nullptr},
    {kDorinfoDef, "DORINFO", NameRule::kInLast12, 40, &kDorinfoDefLayout, ReadTextFormat,
     WriteTextFormat},
    {kSfdoorsDat, "SFDOORS.DAT", NameRule::kEndsWith, 120, &kSfdoorsDatLayout, ReadTextFormat,
     WriteTextFormat},
    {kUserinfoDat, "USERINFO.DAT", NameRule::kEndsWith, 75, &kUserinfoDatLayout, ReadUserinfoDat,
     WriteTextFormat},
    {kGtuserBbs, "GTUSER.BBS", NameRule::kEndsWith, 45, &kGtuserBbsLayout, ReadTextFormat, nullptr},
    {kTribbsSys, "TRIBBS.SYS", NameRule::kEndsWith, 73, &kTribbsSysLayout, ReadTextFormat,
     WriteTextFormat},
    {kDoor32Sys, "DOOR32.SYS", NameRule::kEndsWith, 32, &kDoor32SysLayout, ReadTextFormat, nullptr},
};

bool NameMatches(const DropFileFormat& format, const std::string& upperPath) {
  std::string name = format.name;
  if (format.nameRule == NameRule::kInLast12) {
    return RightText(upperPath, 12).find(name) != std::string::npos;
  }
  return RightText(upperPath, name.size()) == name;
}

}  // namespace

DropFileInput dropFileInput;

const std::vector<DropFileFormat>& DropFileFormats() {
  return kFormats;
}

const DropFileFormat* FindDropFileFormat(const std::string& upperPath) {
  for (const DropFileFormat& format : kFormats) {
    if (NameMatches(format, upperPath)) return &format;
  }
  return nullptr;
}

const DropFileFormat* DropFileFormatOfType(int type) {
  for (const DropFileFormat& format : kFormats) {
    if (format.type == type) return &format;
  }
  return nullptr;
}

const DropFileFormat* ActiveDropFileFormat() {
  return DropFileFormatOfType(session.dropFileType);
}

bool DropFileCarriesNextFlag() {
  const DropFileFormat* format = ActiveDropFileFormat();
  return format && format->carriesNextFlag;
}

void ReadDropFile() {
  const DropFileFormat* format = FindDropFileFormat(session.dropFilePath);
  if (!format || !format->read) throw DropFileStop{DropFileStop::Kind::kConfigurationError};
  session.carriesNextFlag = format->carriesNextFlag;
  format->read(*format);
  session.userNameAsRead = session.userName;
}

// Types without a writer (read-only formats, or none read at all) write nothing.
void WriteDropFile() {
  const DropFileFormat* format = ActiveDropFileFormat();
  if (format && format->write) format->write(*format);
}

void RequireFile(const std::string& path, int locationCode) {
  if (FileExists(path)) return;
  throw DropFileStop{DropFileStop::Kind::kMissingFile, static_cast<int16_t>(locationCode)};
}

int16_t PortFromText(const std::string& text) {
  return NumberField16(text.size() > 3 ? text.substr(3) : "");
}

int16_t MinuteOfDay(const std::string& text) {
  return ToInt16(NumericValue(LeftText(text, 2)) * 60 + NumericValue(RightText(text, 2)));
}
