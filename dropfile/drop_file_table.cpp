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
    {.type = kPcboardSys,
     .name = "PCBOARD.SYS",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 50,
     .text = nullptr,
     .read = ReadPcboardFormat,
     .write = WritePcboardFormat,
     .carriesNextFlag = true,
     .lowestSecurityLevel = 0,
     .highestSecurityLevel = 255},
    {.type = kUsersSys,
     .name = "USERS.SYS",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 0,
     .text = nullptr,
     .read = ReadPcboardFormat,
     .write = WritePcboardFormat,
     .carriesNextFlag = true,
     .lowestSecurityLevel = 0,
     .highestSecurityLevel = 255},
    {.type = kDoorSys,
     .name = "DOOR.SYS",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 30,
     .text = &kDoorSysLayout,
     .read = ReadTextFormat,
     .write = WriteTextFormat},
    {.type = kCallinfoBbs,
     .name = "CALLINFO.BBS",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 20,
     .text = &kCallinfoBbsLayout,
     .read = ReadTextFormat,
     .write = WriteTextFormat},
    {.type = kChainTxt,
     .name = "CHAIN.TXT",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 130,
     .text = &kChainTxtLayout,
     .read = ReadTextFormat,
     .write = nullptr},
    {.type = kDorinfoDef,
     .name = "DORINFO",
     .nameRule = NameRule::kInLast12,
     .locationCode = 40,
     .text = &kDorinfoDefLayout,
     .read = ReadTextFormat,
     .write = WriteTextFormat},
    {.type = kSfdoorsDat,
     .name = "SFDOORS.DAT",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 120,
     .text = &kSfdoorsDatLayout,
     .read = ReadTextFormat,
     .write = WriteTextFormat},
    {.type = kUserinfoDat,
     .name = "USERINFO.DAT",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 75,
     .text = &kUserinfoDatLayout,
     .read = ReadUserinfoDat,
     .write = WriteTextFormat},
    {.type = kGtuserBbs,
     .name = "GTUSER.BBS",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 45,
     .text = &kGtuserBbsLayout,
     .read = ReadTextFormat,
     .write = nullptr},
    {.type = kTribbsSys,
     .name = "TRIBBS.SYS",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 73,
     .text = &kTribbsSysLayout,
     .read = ReadTextFormat,
     .write = WriteTextFormat},
    {.type = kDoor32Sys,
     .name = "DOOR32.SYS",
     .nameRule = NameRule::kEndsWith,
     .locationCode = 32,
     .text = &kDoor32SysLayout,
     .read = ReadTextFormat,
     .write = nullptr},
};

// Both sides are compared as they stand and the table's names are upper case, so the path must
// arrive in upper case. The end test looks at no folder separator: any path whose last eight
// characters are DOOR.SYS takes that row.
bool NameMatches(const DropFileFormat& format, const std::string& upperPath) {
  std::string name = format.name;
  if (format.nameRule == NameRule::kInLast12) {
    // DORINFO1.DEF is exactly 12 characters long, so the window covers the whole file name, and
    // the node character after DORINFO can vary without failing the test.
    return RightText(upperPath, 12).find(name) != std::string::npos;
  }
  return RightText(upperPath, name.size()) == name;
}

}  // namespace

// Shared, mutable state: configExtraLines has to be filled before ReadDropFile runs.
// configNextLine moves on as the GTUSER.BBS layout takes its port and then its node, so a second
// read would go on from there unless it is reset.
DropFileInput dropFileInput;

// The rows live in a namespace-scope vector built at start-up, so initialisers of globals in other
// sources must not rely on it. Pointers to rows stay valid for the rest of the run, and callers do
// not own them.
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

// The row is found here by path, while WriteDropFile finds its row by session.dropFileType. The
// two must agree, or the session goes back in another format's layout.
void ReadDropFile() {
  const DropFileFormat* format = FindDropFileFormat(session.dropFilePath);
  if (!format || !format->read) throw DropFileStop{DropFileStop::Kind::kConfigurationError};
  // Set before the reader runs, so the reader already sees the value for its format.
  session.carriesNextFlag = format->carriesNextFlag;
  format->read(*format);
  // Taken only after a complete read; a reader that throws leaves the earlier value in place.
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
  // The first three characters are skipped unchecked, so COM2: leaves "2:" to be read as the
  // number. The length test keeps substr from throwing on a shorter text.
  return NumberField16(text.size() > 3 ? text.substr(3) : "");
}

int16_t MinuteOfDay(const std::string& text) {
  // Only the two outer pairs of characters count: 13:45 gives 13 * 60 + 45 = 825. The text must
  // therefore end in its minutes.
  return ToInt16(NumericValue(LeftText(text, 2)) * 60 + NumericValue(RightText(text, 2)));
}
