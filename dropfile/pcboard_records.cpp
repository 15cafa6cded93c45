// The three PCBoard records as field tables: PCBOARD.SYS, the caller's record of the user
// file, and USERS.SYS. The hooks are the conversions that are more than a copy.
#include <string>

#include "dropfile/pcboard.h"

namespace {

using S = DoorSession;

// --- PCBOARD.SYS ---

// Only "Y" means the caller takes colour; anything else goes back as "N".
void ReadGraphicsByte(const std::string& bytes) {
  bool colour = bytes == "Y";
  session.graphicsMode.assign(1, colour ? 'Y' : 'N');
  session.ansiEnabled = colour;
}

void ReadComPortDigit(const std::string& bytes) {
  session.comPort = NumberField16(bytes);
}

// --- user file ---

// Held year first (yymmdd); the session holds mm-dd-yy. A blank date stays blank both
// ways, rather than coming back as "----".
void ReadLastDate(const std::string& bytes) {
  std::string held = Trim(bytes);
  session.lastDateOn =
      held.empty() ? "" : MidText(held, 3, 2) + "-" + RightText(held, 2) + "-" + LeftText(held, 2);
}
std::string WriteLastDate(const std::string& asRead) {
  const std::string& date = session.lastDateOn;
  if (date.empty()) return asRead;
  return RightText(date, 2) + LeftText(date, 2) + MidText(date, 4, 2);
}

// --- USERS.SYS ---

std::string WriteUpdatedMark(const std::string&) {
  return "\x01";
}

std::string WriteLastTimeOn(const std::string&) {
  return CurrentClockMinutes() + " ";
}

void ReadExpertCode(const std::string& bytes) {
  session.expertMode.assign(1, bytes[0] == 1 ? 'Y' : 'N');
}

// The BBS adds the time the sysop took or gave to the time the record already shows.
std::string WriteElapsedTime(const std::string&) {
  return BytesOfInt16(static_cast<int16_t>(session.sysopAdjustMinutes + session.elapsedTimeOn));
}

// Without a user file there is no expiration date to count from: the day number the BBS
// wrote stays.
std::string WriteExpirationDay(const std::string& asRead) {
  if (session.pcbUserRecord.empty()) return asRead;
  return BytesOfInt16(PcbDayNumberOfYymmdd(session.expirationDate));
}

// The old reader held this count in 16 bits; what goes back is that value widened again.
std::string WriteMessagesRead(const std::string& asRead) {
  return BytesOfInt32(static_cast<int16_t>(Int32OfBytes(asRead)));
}

// Byte 258 says whether the alias at 259 is in use; "0" means it is not.
void ReadAlias(const std::string& bytes) {
  std::string alias = bytes.substr(1);
  for (char& c : alias) c = c == '\0' ? ' ' : c;
  session.userAlias = bytes[0] == '0' ? "" : Trim(alias);
}
std::string WriteAlias(const std::string& asRead) {
  return asRead.substr(0, 1) + session.userAlias;
}

}  // namespace

const std::vector<ByteField>& PcbSysFields() {
  static const std::vector<ByteField> fields = {
      FlagBytes(0, &S::localDisplay),
      FlagBytes(2, &S::printerOn),
      FlagBytes(4, &S::pageBellOn),
      FlagBytes(6, &S::callerAlarmOn),
      TextBytes(8, 1, &S::sysopNextFlag),
      FlagBytes(9, &S::errorCorrected).Unchanged(),
      TextBytes(11, 1, &S::graphicsMode).ReadBy(ReadGraphicsByte),
      TextBytes(12, 1, &S::pcbNodeFlag),
      TextBytes(13, 5, &S::portSpeed).Trimmed().Unchanged(),
      TextBytes(18, 5, &S::connectSpeed).Trimmed().UpperCased().Unchanged(),
      Int16Bytes(23, &S::userRecord).Unchanged(),
      TextBytes(25, 15, &S::firstName).Trimmed().Unchanged(),
      Int16Bytes(52, &S::logonMinute).Unchanged(),
      Int16Bytes(54, &S::minutesUsed).NotRead(),
      TextBytes(56, 5, &S::logonTime).Unchanged(),
      Int16Bytes(63, &S::allowedBytes).Scaled(1024),
      TextBytes(80, 4, &S::languageExt).WrittenTrimmed().OnlyIn(kPcboardSys),
      TextBytes(84, 25, &S::userName).Trimmed().Unchanged().OnlyIn(kPcboardSys),
      Int16Bytes(109, &S::minutesLeft).WrittenFrom(&S::minutesRemaining),
      CodeByte(111, &S::nodeNumber).Unchanged(),
      CustomBytes(125, 1, ReadComPortDigit, nullptr),
  };
  return fields;
}

// Format 2 takes the fields read only in format 1 from USERS.SYS instead; both formats
// write them all, so the user file gets the USERS.SYS values.
const std::vector<ByteField>& PcbUserFields() {
  static const std::vector<ByteField> fields = {
      TextBytes(25, 24, &S::city).Trimmed().ReadOnlyIn(kPcboardSys),
      TextBytes(61, 13, &S::dataPhone).Trimmed().ReadOnlyIn(kPcboardSys),
      TextBytes(74, 13, &S::homePhone).Trimmed().ReadOnlyIn(kPcboardSys),
      CustomBytes(87, 6, ReadLastDate, WriteLastDate),
      TextBytes(98, 1, &S::expertMode).ReadOnlyIn(kPcboardSys),
      TextBytes(99, 1, &S::defaultProtocol).ReadOnlyIn(kPcboardSys),
      TextBytes(101, 6, &S::lastNewFilesDate),
      CodeByte(107, &S::securityLevel).ReadOnlyIn(kPcboardSys),
      Int16Bytes(108, &S::timesOn).ReadOnlyIn(kPcboardSys),
      CodeByte(110, &S::pageLength).ReadOnlyIn(kPcboardSys),
      Int16Bytes(111, &S::totalUploads).ReadOnlyIn(kPcboardSys),
      Int16Bytes(113, &S::totalDownloads).ReadOnlyIn(kPcboardSys),
      TextBytes(123, 30, &S::userComment).ReadOnlyIn(kPcboardSys),
      TextBytes(185, 6, &S::expirationDate),
  };
  return fields;
}

const std::vector<ByteField>& UsersSysFields() {
  static const std::vector<ByteField> fields = {
      Int16Bytes(0, &S::usersSysVersion).Unchanged(),
      CustomBytes(39, 1, nullptr, WriteUpdatedMark),
      TextBytes(40, 26, &S::userName).NulToBlank().Trimmed().Unchanged(),
      TextBytes(66, 25, &S::city).NulToBlank().Trimmed().Unchanged(),
      TextBytes(104, 14, &S::dataPhone).Trimmed().Unchanged(),
      TextBytes(118, 14, &S::homePhone).Trimmed().Unchanged(),
      CustomBytes(134, 6, nullptr, WriteLastTimeOn),
      CustomBytes(140, 1, ReadExpertCode, nullptr),
      TextBytes(141, 1, &S::defaultProtocol),
      Int16Bytes(145, &S::securityLevel),
      Int16Bytes(147, &S::timesOn).Unchanged(),
      CodeByte(149, &S::pageLength),
      Int16Bytes(150, &S::totalUploads),
      Int16Bytes(152, &S::totalDownloads),
      TextBytes(158, 31, &S::userComment).NulToBlank().Trimmed().Unchanged(),
      Int16Bytes(220, &S::elapsedTimeOn).WrittenBy(WriteElapsedTime),
      CustomBytes(222, 2, nullptr, WriteExpirationDay),
      CustomBytes(250, 4, nullptr, WriteMessagesRead),
      Int32Bytes(254, &S::messagesLeft),
      // Past the 258-byte record: only the layout of version 1500 on has it.
      CustomBytes(258, 27, ReadAlias, WriteAlias),
  };
  return fields;
}

namespace {

constexpr size_t kUsersSysHeaderSize = 40;

size_t HeaderWord(const RecordBytes& bytes, size_t offset) {
  return bytes.size() < offset + 2 ? 0 : static_cast<uint16_t>(RecordInt16(bytes, offset));
}

int16_t UsersSysVersion(const RecordBytes& bytes) {
  return bytes.size() < 2 ? 0 : RecordInt16(bytes, 0);
}

// Where the fixed record ends: the header's size, else the layout of the version word.
size_t FixedRecordEnd(const RecordBytes& bytes) {
  size_t fixedSize = HeaderWord(bytes, 6);
  if (fixedSize != 0) return kUsersSysHeaderSize + fixedSize;
  return UsersSysVersion(bytes) >= kUsersSysAliasVersion ? kUsersSysLongRecord
                                                         : kUsersSysShortRecord;
}

}  // namespace

size_t UsersSysRecordSize(const RecordBytes& bytes) {
  // A header that gives the fixed size gives what follows it; an old one does neither.
  if (HeaderWord(bytes, 6) == 0) return FixedRecordEnd(bytes);
  size_t bitFields = HeaderWord(bytes, 10) * HeaderWord(bytes, 12);
  size_t messagePointers = HeaderWord(bytes, 8) * 4;
  return FixedRecordEnd(bytes) + bitFields + messagePointers;
}

size_t UsersSysFieldsSize(const RecordBytes& bytes) {
  bool alias = UsersSysVersion(bytes) >= kUsersSysAliasVersion &&
               FixedRecordEnd(bytes) >= kUsersSysLongRecord;
  return alias ? kUsersSysLongRecord : kUsersSysShortRecord;
}

int16_t PcbDayNumber(int month, int day, int year) {
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int32_t days = (static_cast<int32_t>(year) * 36525 - 69397500) / 100 + day;
  if (month >= 1 && month <= 12) days += kDaysBefore[month - 1];
  return static_cast<int16_t>(days);
}

int16_t PcbDayNumberOfYymmdd(const std::string& yymmdd) {
  return PcbDayNumber(NumberField16(MidText(yymmdd, 3, 2)), NumberField16(MidText(yymmdd, 5, 2)),
                      1900 + NumberField16(LeftText(yymmdd, 2)));
}
