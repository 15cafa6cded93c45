// The run-time failure every layer raises and the door's error trap reports.
#pragma once

#include <cstdint>

// A run-time failure: the error number of the message table, the place of failure and,
// when it concerns a named file, that file's name (a name with static storage: the fault
// outlives the code that raised it).
struct Fault {
  int16_t code;
  int16_t location = 0;
  const char* file = nullptr;
};

// Error numbers the door meets.
enum FaultCode : int16_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kFileNotFound = 53,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// What an error number says: the message of the error screen and VESTRL.ERR, and the
// plainer account the door's diagnostic line and tallyset each give the sysop (nullptr
// where they have none of their own).
struct FaultTexts {
  int16_t code;
  const char* message;
  const char* doorAccount = nullptr;
  const char* setupAccount = nullptr;
};

// The texts of `code`; nullptr for a number the door never raises.
const FaultTexts* TextsOfFault(int code);

// A file helper's error number (0 when it succeeded) raised as the fault of `file`.
inline void ThrowOnFileError(int error, const char* file = nullptr) {
  if (error != 0) throw Fault{static_cast<int16_t>(error), 0, file};
}
