// GTUSER.BBS: one line of blank-separated fields, read only. It carries no port and no
// node: configuration lines 5 and 6 give them.
#include <algorithm>
#include <array>

#include "base/clock.h"
#include "base/fault.h"
#include "dropfile/drop_file_engine.h"
#include "platform/platform.h"
#include "session/session.h"

namespace {

constexpr int kBlanks = 9;

// The level is coded in the first character.
int32_t LevelOfCode(unsigned char code) {
  if (code >= '0' && code <= '9') return 110 - code;
  if (code >= 'A' && code <= 'Z') return 117 - code;
  if (code >= 'a' && code <= 'z') return 123 - code;
  return 63;
}

// Positions (0-based) of the nine blanks that end the fields. The seventh is looked for
// from two characters past the sixth, so the date field may begin with a blank. A line
// with fewer blanks cannot be cut; the read fails rather than cut past the line.
std::array<size_t, kBlanks> SeparatingBlanks(const std::string& s) {
  std::array<size_t, kBlanks> blanks{};
  size_t from = 0;
  for (int k = 0; k < kBlanks; ++k) {
    if (k == 6) from = blanks[5] + 2;
    size_t at = from < s.size() ? s.find(' ', from) : std::string::npos;
    if (at == std::string::npos) throw Fault{kIllegalFunctionCall};
    blanks[static_cast<size_t>(k)] = at;
    from = at + 1;
  }
  return blanks;
}

// Field k (2..9) runs from blank k-1 to just before blank k.
std::string FieldOf(const std::string& s, const std::array<size_t, kBlanks>& blanks, int k) {
  size_t start = blanks[static_cast<size_t>(k - 2)];
  return Trim(s.substr(start, blanks[static_cast<size_t>(k - 1)] - start));
}

void ReadSpeedField(const std::string& field) {
  size_t comma = field.find(',');
  if (comma == std::string::npos) {
    session.connectSpeed = field;
  } else {
    std::string port = field.substr(0, comma), link = field.substr(comma + 1);
    session.portSpeed = port.substr(std::min(port.find_first_not_of(' '), port.size()));
    session.connectSpeed = link.substr(0, link.find_last_not_of(' ') + 1);
  }
  if (field.find("LOCAL") != std::string::npos) session.connectSpeed = "LOCAL";
}

// The smaller allowance less the minutes since logon; a logon before midnight counts
// across it, as the door's other time differences do.
void ReadMinutesLeft(const std::string& field8, const std::string& field9) {
  LocalTime now = Os().Now();
  int elapsed = MinuteOfDay(now.hour, now.minute) - session.logonMinute;
  if (elapsed < 0) elapsed += kMinutesPerDay;
  double allowed = std::min(NumericValue(field8), NumericValue(field9));
  session.minutesLeft = SaturatedInt16(allowed - elapsed);
}

void ReadUserLine(const std::string& s) {
  session.securityLevel = LevelOfCode(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
  std::array<size_t, kBlanks> blanks = SeparatingBlanks(s);
  session.firstName = FieldOf(s, blanks, 2);
  session.lastName = FieldOf(s, blanks, 3);
  if (session.lastName == ";") session.lastName = " ";
  session.userName = session.firstName + " " + session.lastName;
  ReadSpeedField(FieldOf(s, blanks, 5));
  if (FieldOf(s, blanks, 6) == "ANSI") session.ansiEnabled = true;
  session.lastDateOn = FieldOf(s, blanks, 7);
  session.logonTime = RightText(s, 5);
  session.logonMinute = MinuteOfDay(session.logonTime);
  ReadMinutesLeft(FieldOf(s, blanks, 8), FieldOf(s, blanks, 9));
  session.localDisplay = true;
}

const std::vector<LineField>& GtuserLines() {
  static const std::vector<LineField> lines = {CustomLine(1, ReadUserLine, nullptr)};
  return lines;
}

// Each of lines 5 and 6 only when the configuration file has it.
std::string NextConfigurationLine(bool& present) {
  present = dropFileInput.configNextLine < dropFileInput.configExtraLines.size();
  return present ? dropFileInput.configExtraLines[dropFileInput.configNextLine++] : "";
}

void BeforeOpen() {
  bool present = false;
  std::string port = NextConfigurationLine(present);
  if (present) {
    session.comPortText = port;
    session.comPort = NumberField16(port);
  }
  std::string node = NextConfigurationLine(present);
  if (present) session.nodeNumber = NumberField16(node);
  if (session.comPort <= 0) session.comPort = 1;
  if (session.nodeNumber <= 0) session.nodeNumber = 1;
}

}  // namespace

const TextLayout kGtuserBbsLayout = {
    .lineCount = 1, .trimEveryLine = true, .fields = GtuserLines, .beforeOpen = BeforeOpen};
