#include "fuzz/pcboard_check.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "base/fault.h"
#include "base/text.h"
#include "dropfile/pcboard.h"
#include "fuzz/fuzz_support.h"
#include "session/session.h"

namespace fs = std::filesystem;

PcbCaller PcbCallerOfSession(const std::string& lastDateAsHeld) {
  const DoorSession& s = session;
  PcbCaller c = {
      {"sysopNextFlag", s.sysopNextFlag},
      {"graphicsMode", s.graphicsMode},
      {"pcbNodeFlag", s.pcbNodeFlag},
      {"portSpeed", s.portSpeed},
      {"connectSpeed", s.connectSpeed},
      {"firstName", s.firstName},
      {"logonTime", s.logonTime},
      // Format 1 writes it back without its outer blanks.
      {"languageExt", Trim(s.languageExt)},
      {"userName", s.userName},
      {"city", s.city},
      {"dataPhone", s.dataPhone},
      {"homePhone", s.homePhone},
      {"expertMode", s.expertMode},
      {"defaultProtocol", s.defaultProtocol},
      {"lastNewFilesDate", s.lastNewFilesDate},
      {"userComment", s.userComment},
      {"expirationDate", s.expirationDate},
      {"userAlias", s.userAlias},
      {"pcbUsersPath", s.pcbUsersPath},
      {"pcbUsersOpenPath", s.pcbUsersOpenPath},
  };
  std::string held = Trim(lastDateAsHeld);
  if (held.empty() || held.size() == 6) c["lastDateOn"] = s.lastDateOn;
  const std::vector<std::pair<const char*, int64_t>> numbers = {
      {"localDisplay", s.localDisplay},     {"printerOn", s.printerOn},
      {"pageBellOn", s.pageBellOn},         {"callerAlarmOn", s.callerAlarmOn},
      {"errorCorrected", s.errorCorrected}, {"ansiEnabled", s.ansiEnabled},
      {"userRecord", s.userRecord},         {"logonMinute", s.logonMinute},
      {"allowedBytes", s.allowedBytes},     {"minutesLeft", s.minutesLeft},
      {"nodeNumber", s.nodeNumber},         {"comPort", s.comPort},
      {"securityLevel", s.securityLevel},   {"timesOn", s.timesOn},
      {"pageLength", s.pageLength},         {"totalUploads", s.totalUploads},
      {"totalDownloads", s.totalDownloads}, {"usersSysVersion", s.usersSysVersion},
      {"elapsedTimeOn", s.elapsedTimeOn},   {"messagesLeft", s.messagesLeft},
  };
  for (const auto& [name, value] : numbers) c[name] = std::to_string(value);
  return c;
}

std::vector<ByteRange> PcbSysWrittenRanges(DropFileType type) {
  // The four flags and the next-call mark, graphics and node flag, minutes used, the
  // allowance, the language (format 1) and the minutes left.
  std::vector<ByteRange> ranges = {{0, 9}, {11, 2}, {54, 2}, {63, 2}, {109, 2}};
  if (type == kPcboardSys) ranges.push_back({80, 4});
  return ranges;
}

std::vector<ByteRange> PcbUserWrittenRanges() {
  return {{25, 24}, {61, 13}, {74, 13}, {87, 6},  {98, 1},  {99, 1},   {101, 6},
          {107, 1}, {108, 2}, {110, 1}, {111, 2}, {113, 2}, {123, 30}, {185, 6}};
}

std::vector<ByteRange> UsersSysWrittenRanges(int16_t version) {
  std::vector<ByteRange> ranges = {{39, 1},  {134, 6}, {141, 1}, {145, 2}, {149, 1}, {150, 2},
                                   {152, 2}, {220, 2}, {222, 2}, {250, 4}, {254, 4}};
  if (version >= kUsersSysAliasVersion) ranges.push_back({259, 26});
  return ranges;
}

std::string OutsideRangesUnchanged(const std::string& before, const std::string& after,
                                   const std::vector<ByteRange>& written, size_t base) {
  if (before.size() != after.size()) {
    return "size " + std::to_string(before.size()) + " -> " + std::to_string(after.size());
  }
  std::vector<bool> mayChange(before.size(), false);
  for (const ByteRange& range : written) {
    for (size_t i = base + range.offset; i < base + range.offset + range.width; ++i) {
      if (i < mayChange.size()) mayChange[i] = true;
    }
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (!mayChange[i] && before[i] != after[i]) return "byte " + std::to_string(i) + " changed";
  }
  return "";
}

namespace {

enum FileIndex { kPcbSysFile, kDatFile, kUserFile, kUsersSysFile, kFileCount };
constexpr const char* kUpperNames[kFileCount] = {"PCBOARD.SYS", "PCBOARD.DAT", "USERS",
                                                 "USERS.SYS"};
constexpr const char* kLowerNames[kFileCount] = {"pcboard.sys", "pcboard.dat", "users",
                                                 "users.sys"};

// Every file as it stands on disk; nullopt for one that is not there.
using Files = std::vector<std::optional<std::string>>;

struct SetUp {
  DropFileType type;
  const char* const* names;
  bool pcbdat;
  int securityChange = 0, pageLengthChange = 0;
  bool togglePrinter = false;
};

Files Snapshot(const SetUp& setUp) {
  Files files(kFileCount);
  for (int i = 0; i < kFileCount; ++i) {
    if (ScratchFileExists(setUp.names[i])) files[i] = ReadScratchFile(setUp.names[i]);
  }
  return files;
}

// The files the set-up has, and no other: no file made under another name, no
// temporary left behind.
void CheckNoOtherFiles(const SetUp& setUp) {
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    bool known = false;
    for (int i = 0; i < kFileCount; ++i) known = known || name == setUp.names[i];
    FUZZ_CHECK(known, "the door left " + name);
  }
}

// Line 29 may name any path; the door must only ever open files of the scratch
// directory, so a slash or backslash that could start an absolute path, and "..", are
// made harmless before the file is written.
std::string KeptInScratch(std::string dat) {
  for (size_t i = 0; i < dat.size(); ++i) {
    bool slash = dat[i] == '/' || dat[i] == '\\';
    bool startsPath = i == 0 || static_cast<unsigned char>(dat[i - 1]) <= ' ';
    if ((slash && startsPath) || (dat[i] == '.' && i > 0 && dat[i - 1] == '.')) dat[i] = '_';
  }
  return dat;
}

// The read as the start-up does it; false when it ended in a fault or a stop.
bool Read(const SetUp& setUp, FakePlatform& fake) {
  if (setUp.pcbdat) fake.SetEnv("PCBDAT", setUp.names[kDatFile]);
  // The configuration names the drop file in the letter case the files have.
  session.dropFilePathAsWritten =
      setUp.names[setUp.type == kPcboardSys ? kPcbSysFile : kUsersSysFile];
  session.dropFilePath = UpperCase(session.dropFilePathAsWritten);
  try {
    ReadDropFile();
    return true;
  } catch (const Fault&) {
  } catch (const DropFileStop&) {
  }
  return false;
}

// The exit's write with the minutes the caller had; false when it faulted.
bool Write() {
  session.minutesRemaining = session.minutesLeft;
  try {
    WriteDropFile();
  } catch (const Fault&) {
    return false;
  }
  return true;
}

// What a session may change before the exit writes: the sysop's level and page keys
// and the printer toggle.
void PlaySession(const SetUp& setUp) {
  session.securityLevel += setUp.securityChange;
  session.pageLength = static_cast<int16_t>(session.pageLength + setUp.pageLengthChange);
  if (setUp.togglePrinter) session.printerOn = !session.printerOn;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

// The user file line 29 found is one of the other files: a set-up no BBS runs, whose
// files cannot keep their own bytes.
bool UserFileIsAnother(const SetUp& setUp) {
  const std::string& users = session.pcbUsersOpenPath;
  if (users.empty()) return false;
  for (int i : {kPcbSysFile, kDatFile, kUsersSysFile}) {
    if (SameFile(users, setUp.names[i])) return true;
  }
  return false;
}

// The caller's bytes changed only where the BBS lets the door write.
void CheckWrittenBytes(const SetUp& setUp, const Files& before, const Files& after,
                       bool usersSysRead, bool userFileRead) {
  FUZZ_CHECK(after[kDatFile] == before[kDatFile], "PCBOARD.DAT was written");
  FUZZ_CHECK(after[kPcbSysFile].has_value(), "PCBOARD.SYS is gone");
  std::string problem = OutsideRangesUnchanged(*before[kPcbSysFile], *after[kPcbSysFile],
                                               PcbSysWrittenRanges(setUp.type));
  FUZZ_CHECK(problem.empty(), "PCBOARD.SYS: " + problem);
  if (userFileRead) {
    FUZZ_CHECK(after[kUserFile].has_value(), "the user file is gone");
    size_t record = static_cast<size_t>(session.userRecord - 1) * kPcbUserRecordSize;
    problem = OutsideRangesUnchanged(*before[kUserFile], *after[kUserFile], PcbUserWrittenRanges(),
                                     record);
    FUZZ_CHECK(problem.empty(), "user file: " + problem);
  } else {
    FUZZ_CHECK(after[kUserFile] == before[kUserFile], "a user file not read was written");
  }
  if (usersSysRead) {
    FUZZ_CHECK(after[kUsersSysFile].has_value(), "USERS.SYS is gone");
    problem = OutsideRangesUnchanged(*before[kUsersSysFile], *after[kUsersSysFile],
                                     UsersSysWrittenRanges(session.usersSysVersion));
    FUZZ_CHECK(problem.empty(), "USERS.SYS: " + problem);
  } else {
    FUZZ_CHECK(after[kUsersSysFile] == before[kUsersSysFile], "a USERS.SYS not read was written");
  }
}

// The user file's date bytes of the caller's record, as the reader took them.
std::string LastDateAsHeld() {
  const auto& record = session.pcbUserRecord;
  if (record.size() < 93) return "";
  return std::string(record.begin() + 87, record.begin() + 93);
}

}  // namespace

int CheckPcboardFlow(DropFileType type, const uint8_t* data, size_t size) {
  std::vector<std::string> parts = InputParts(data, size, kFileCount + 1);
  const std::string& control = parts[kFileCount];
  auto controlByte = [&control](size_t i) {
    return i < control.size() ? static_cast<unsigned char>(control[i]) : 0;
  };
  SetUp setUp{type, (controlByte(2) & 4) ? kLowerNames : kUpperNames, (controlByte(2) & 2) != 0};
  setUp.securityChange = static_cast<signed char>(controlByte(0));
  setUp.pageLengthChange = static_cast<signed char>(controlByte(1));
  setUp.togglePrinter = (controlByte(2) & 1) != 0;

  ScratchDirectory scratch;
  parts[kDatFile] = KeptInScratch(parts[kDatFile]);
  for (int i = 0; i < kFileCount; ++i) {
    if (!parts[i].empty()) WriteScratchFile(setUp.names[i], parts[i]);
  }
  Files before = Snapshot(setUp);

  PcbCaller first;
  Files written;
  bool settled = false;
  {
    FreshDoor door;
    bool read = Read(setUp, door.fake);
    FUZZ_CHECK(Snapshot(setUp) == before, "reading changed a file");
    if (!read) return 0;
    FUZZ_CHECK(session.dropFileType == type,
               "read as format " + std::to_string(session.dropFileType));
    if (UserFileIsAnother(setUp)) return 0;
    PlaySession(setUp);
    bool usersSysRead = !session.usersSysRecord.empty();
    bool userFileRead = !session.pcbUserRecord.empty();
    std::string lastDate = LastDateAsHeld();
    first = PcbCallerOfSession(lastDate);
    settled = first.count("lastDateOn") != 0;
    if (!Write()) {
      FUZZ_CHECK(Snapshot(setUp) == before, "a failed write changed a file");
      CheckNoOtherFiles(setUp);
      return 0;
    }
    written = Snapshot(setUp);
    CheckNoOtherFiles(setUp);
    CheckWrittenBytes(setUp, before, written, usersSysRead, userFileRead);
  }
  FreshDoor door;
  FUZZ_CHECK(Read(setUp, door.fake), "the written-back files do not read");
  PcbCaller again = PcbCallerOfSession(LastDateAsHeld());
  if (!settled) again.erase("lastDateOn");
  FUZZ_CHECK(again == first,
             "the written-back files read differently:" + FieldDifferences(first, again));
  if (!settled) return 0;
  FUZZ_CHECK(Write() && Snapshot(setUp) == written, "writing the same caller again differs");
  return 0;
}
