// The PCBoard record readers on raw bytes of any length: PCBOARD.SYS, the user file's
// record, USERS.SYS and PCBOARD.DAT's lines. A record that was taken is patched back as
// the exit does it: only the bytes the BBS lets the door write change, and taking the
// patched record again gives the same caller.
#include <string>
#include <vector>

#include "base/fault.h"
#include "dropfile/pcboard.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/pcboard_check.h"
#include "platform/files.h"

namespace {

enum Record { kPcbSysBytes, kPcbUserBytes, kUsersSysBytes, kDatLines, kRecordCount };

void Take(Record record, const RecordBytes& bytes, DropFileType type) {
  if (record == kPcbSysBytes) TakePcbSysRecord(bytes, type);
  if (record == kPcbUserBytes) TakePcbUserRecord(bytes, type);
  if (record == kUsersSysBytes) TakeUsersSysRecord(bytes);
}

// The caller a record gives on a door fresh from start; false when it ended the run.
bool Taken(Record record, const RecordBytes& bytes, DropFileType type, PcbCaller& caller) {
  try {
    Take(record, bytes, type);
  } catch (const DropFileStop&) {
    return false;
  }
  std::string date;
  if (record == kPcbUserBytes && bytes.size() >= 93)
    date.assign(bytes.begin() + 87, bytes.begin() + 93);
  caller = PcbCallerOfSession(date);
  return true;
}

void Patch(Record record, RecordBytes& bytes, DropFileType type) {
  session.minutesRemaining = session.minutesLeft;
  if (record == kPcbSysBytes) WriteByteFields(PcbSysFields(), bytes, kPcbSysRecordSize, type);
  if (record == kPcbUserBytes) WriteByteFields(PcbUserFields(), bytes, kPcbUserRecordSize, type);
  if (record == kUsersSysBytes) {
    WriteByteFields(UsersSysFields(), bytes, UsersSysFieldsSize(bytes), kUsersSys);
  }
}

std::vector<ByteRange> WrittenRanges(Record record, DropFileType type, int16_t version) {
  if (record == kPcbSysBytes) return PcbSysWrittenRanges(type);
  if (record == kPcbUserBytes) return PcbUserWrittenRanges();
  return UsersSysWrittenRanges(version);
}

void CheckRecord(Record record, const RecordBytes& bytes, DropFileType type) {
  PcbCaller first;
  RecordBytes patched = bytes;
  int16_t version = 0;
  {
    FreshDoor door;
    if (!Taken(record, bytes, type, first)) return;
    version = session.usersSysVersion;
    try {
      Patch(record, patched, type);
    } catch (const Fault&) {
      return;  // a value one byte cannot hold; the whole write stops before any file
    }
  }
  std::string problem = OutsideRangesUnchanged(std::string(bytes.begin(), bytes.end()),
                                               std::string(patched.begin(), patched.end()),
                                               WrittenRanges(record, type, version));
  FUZZ_CHECK(problem.empty(), "patched record: " + problem);
  FreshDoor door;
  PcbCaller again;
  FUZZ_CHECK(Taken(record, patched, type, again), "the patched record ends the run");
  if (!first.count("lastDateOn")) again.erase("lastDateOn");
  FUZZ_CHECK(again == first,
             "the patched record reads differently:" + FieldDifferences(first, again));
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Line 29 may name anything; only lookups are made, inside a scratch directory that
// holds a user file where the usual set-ups keep it.
void CheckDatLines(const std::string& text, char nextFlag) {
  std::vector<std::string> lines = LinesOf(text);
  ScratchDirectory scratch;
  WriteScratchFile("USERS", "");
  FreshDoor door;
  session.sysopNextFlag.assign(1, nextFlag);
  try {
    TakePcboardDatLines(lines, "PCBOARD.DAT");
  } catch (const Fault& fault) {
    FUZZ_CHECK(lines.size() < static_cast<size_t>(kPcboardDatLines) && fault.code == kInputPastEnd,
               "a PCBOARD.DAT of " + std::to_string(lines.size()) + " lines faulted " +
                   std::to_string(fault.code));
    return;
  }
  FUZZ_CHECK(lines.size() >= static_cast<size_t>(kPcboardDatLines), "a short PCBOARD.DAT taken");
  FUZZ_CHECK(session.pcbUsersPath == lines[28], "line 29 is not the user file's path");
  FUZZ_CHECK(session.pcbUsersOpenPath.empty() || FileExists(session.pcbUsersOpenPath),
             "the user file found is not there");
  // Line 78 only ever marks a blank for the sysop.
  bool kept = session.sysopNextFlag == std::string(1, nextFlag);
  FUZZ_CHECK(kept || (nextFlag == ' ' && session.sysopNextFlag == "X"),
             "the next-call mark became \"" + session.sysopNextFlag + "\"");
}

}  // namespace

// The first byte chooses the record, the second its format (or the next-call mark for
// PCBOARD.DAT); the rest is the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  auto record = static_cast<Record>(data[0] % kRecordCount);
  DropFileType type = (data[1] & 1) ? kUsersSys : kPcboardSys;
  if (record == kDatLines) {
    CheckDatLines(std::string(reinterpret_cast<const char*>(data + 2), size - 2),
                  static_cast<char>(data[1]));
  } else {
    CheckRecord(record, RecordBytes(data + 2, data + size), type);
  }
  return 0;
}
