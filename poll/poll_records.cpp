// What the door itself keeps in the poll's files: the local-display setting it reads
// and the logon record it appends.
#include <string>

#include "base/text.h"
#include "platform/platform.h"
#include "poll/ballot.h"
#include "session/session.h"

namespace {

// One blank (or the sign) before the digits and one blank after them.
std::string PrintedNumber(int value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

}  // namespace

void ReadLocalDisplaySetting() {
  session.localDisplay = ReadLocalDisplayValue();
}

void AppendLogonRecord() {
  LocalTime now = Os().Now();
  std::string record = std::string(63, '=') + kCrLf;
  record += session.userName + " enter the game on " + DateText(now) + " at " + ClockText(now) +
            "." + kCrLf;
  record += "Logon from NODE: " + PrintedNumber(SessionNode()) + kCrLf;
  AppendToPollLog(record);
}

std::string PollUserName(const std::string& name) {
  std::string kept;
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 32 && c != 127) kept += c;
  }
  return UpperCase(Trim(kept));
}

int ShownPictures() {
  return ShownPictureCount(ballot.pictureCount);
}
