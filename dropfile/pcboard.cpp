// Formats 1 (PCBOARD.SYS) and 2 (USERS.SYS): the order the files are read in, the
// set-ups BBS software really writes, and the write-back that leaves no file half-done.
#include <functional>
#include <optional>
#include <string>

#include "base/fault.h"
#include "dropfile/pcboard.h"
#include "platform/files.h"

namespace {

// A drop file the reader cannot use ends the run with a message naming it, no error log
// and nothing written.
[[noreturn]] void ErrorReading(const std::string& fileName) {
  throw DropFileStop{DropFileStop::Kind::kUnreadableFile, 0, fileName};
}

// Runs a step on a side file, named in the sysop's diagnostic should it fail.
void OnSideFile(const std::string& subject, const std::function<void()>& step) {
  dropFileInput.fileInUse = subject;
  step();
  dropFileInput.fileInUse.clear();
}

std::string UserFileSubject() {
  std::string path =
      session.pcbUsersOpenPath.empty() ? Trim(session.pcbUsersPath) : session.pcbUsersOpenPath;
  return "user file " + path + " (PCBOARD.DAT line 29)";
}

std::string PcbSysOpenPath() {
  return session.dropFileType == kPcboardSys ? DropFileOpenPath() : SiblingOpenPath("PCBOARD.SYS");
}

std::string UsersSysOpenPath() {
  return session.dropFileType == kUsersSys ? DropFileOpenPath() : SiblingOpenPath("USERS.SYS");
}

// A whole PCBOARD.SYS or USERS.SYS, at least `recordSize` bytes; nullopt when the file
// is missing, unreadable, too short or beyond the bound.
std::optional<RecordBytes> ReadWholeFile(const std::string& path, size_t recordSize) {
  std::optional<std::string> bytes = ReadFileRange(path, 0, kPcbFileBound + 1);
  if (!bytes || bytes->size() < recordSize || bytes->size() > kPcbFileBound) return std::nullopt;
  return RecordBytes(bytes->begin(), bytes->end());
}

void ReadPcbSys(const std::string& path) {
  std::optional<RecordBytes> record = ReadWholeFile(path, kPcbSysRecordSize);
  if (!record) ErrorReading("PCBOARD.SYS");
  TakePcbSysRecord(*record, session.dropFileType);
}

void ReadUserFile() {
  if (session.pcbUsersOpenPath.empty()) throw Fault{kFileNotFound};
  // Record 0 or below cannot be addressed, and a record the file does not hold whole is
  // never made up.
  if (session.userRecord <= 0) throw Fault{kBadRecordNumber};
  size_t offset = static_cast<size_t>(session.userRecord - 1) * kPcbUserRecordSize;
  std::optional<std::string> bytes =
      ReadFileRange(session.pcbUsersOpenPath, offset, kPcbUserRecordSize);
  if (!bytes) throw Fault{kPathFileAccessError};
  if (bytes->size() < kPcbUserRecordSize) throw Fault{kBadRecordNumber};
  TakePcbUserRecord(RecordBytes(bytes->begin(), bytes->end()), session.dropFileType);
}

void ReadUsersSys() {
  std::optional<RecordBytes> record = ReadWholeFile(UsersSysOpenPath(), kUsersSysShortRecord);
  // The record must hold every field, and as much as its header says it holds.
  if (!record || record->size() < UsersSysRecordSize(*record) ||
      UsersSysRecordSize(*record) < kUsersSysShortRecord) {
    ErrorReading("USERS.SYS");
  }
  TakeUsersSysRecord(*record);
}

// One host writes PCBOARD.SYS and USERS.SYS but neither PCBOARD.DAT nor a user file: the
// caller's record is then USERS.SYS alone.
bool UsersSysStandsAlone() {
  return !FileExists(PcboardDatPath()) && IsPlainFile(UsersSysOpenPath());
}

void ReadStandAloneUsersSys() {
  int16_t fromPcbSys = session.userRecord;
  ReadUsersSys();
  // Its header's record number, unless it gives none.
  int32_t headerRecord = RecordInt32(session.usersSysRecord, 2);
  session.userRecord = headerRecord == 0 ? fromPcbSys : ToInt16(headerRecord);
}

void ReadBody(const DropFileFormat& format) {
  session.dropFileType = format.type;
  session.pcbSysRecord.clear();
  session.pcbUserRecord.clear();
  session.usersSysRecord.clear();
  if (format.type == kPcboardSys) RequireFile(DropFileOpenPath(), format.locationCode);
  ReadPcbSys(PcbSysOpenPath());
  if (UsersSysStandsAlone()) {
    ReadStandAloneUsersSys();
    return;
  }
  OnSideFile("file " + PcboardDatPath(), ReadPcboardDat);
  OnSideFile(UserFileSubject(), ReadUserFile);
  if (format.type == kUsersSys) ReadUsersSys();
}

std::string AsText(const RecordBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One byte holds each of them in the user file; the check comes before any file is
// touched, so the BBS never gets some files updated and others not.
void CheckOneByteFields() {
  auto fits = [](int32_t value) { return value >= 0 && value <= 255; };
  if (!fits(session.securityLevel) || !fits(session.pageLength)) {
    throw Fault{kIllegalFunctionCall};
  }
}

void WriteBody() {
  CheckOneByteFields();
  DropFileType type = session.dropFileType;
  RecordBytes user = session.pcbUserRecord;
  RecordBytes pcbSys = session.pcbSysRecord;
  RecordBytes usersSys = session.usersSysRecord;
  if (!user.empty()) WriteByteFields(PcbUserFields(), user, kPcbUserRecordSize, type);
  WriteByteFields(PcbSysFields(), pcbSys, kPcbSysRecordSize, type);
  if (!usersSys.empty()) {
    WriteByteFields(UsersSysFields(), usersSys, UsersSysFieldsSize(usersSys), type);
  }

  // The user file is every node's: only the caller's record changes, in place.
  if (!user.empty()) {
    size_t offset = static_cast<size_t>(session.userRecord - 1) * kPcbUserRecordSize;
    OnSideFile(UserFileSubject(), [&] {
      ThrowOnFileError(WriteFileRange(session.pcbUsersOpenPath, offset, AsText(user)));
    });
  }
  OnSideFile("file " + PcbSysOpenPath(),
             [&] { ThrowOnFileError(ReplaceFile(PcbSysOpenPath(), AsText(pcbSys))); });
  if (!usersSys.empty()) {
    OnSideFile("file " + UsersSysOpenPath(),
               [&] { ThrowOnFileError(ReplaceFile(UsersSysOpenPath(), AsText(usersSys))); });
  }
}

}  // namespace

void TakePcbSysRecord(const RecordBytes& bytes, DropFileType type) {
  session.pcbSysRecord = bytes;
  ReadByteFields(PcbSysFields(), bytes, kPcbSysRecordSize, type);
  // The BBS leaves the speed empty when the caller is gone: end at once, write nothing.
  if (session.connectSpeed.empty()) throw DropFileStop{DropFileStop::Kind::kCallerGone};
}

void TakePcbUserRecord(const RecordBytes& bytes, DropFileType type) {
  session.pcbUserRecord = bytes;
  ReadByteFields(PcbUserFields(), bytes, kPcbUserRecordSize, type);
}

void TakeUsersSysRecord(const RecordBytes& bytes) {
  session.usersSysRecord = bytes;
  session.usersSysVersion = bytes.size() >= 2 ? RecordInt16(bytes, 0) : 0;
  ReadByteFields(UsersSysFields(), bytes, UsersSysFieldsSize(bytes), kUsersSys);
}

void ReadPcboardFormat(const DropFileFormat& format) {
  AtDropFileLocation(format.locationCode, [&] { ReadBody(format); });
}

void WritePcboardFormat(const DropFileFormat& format) {
  AtDropFileLocation(format.locationCode, WriteBody);
}
