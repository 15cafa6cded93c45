// TRIBBS.SYS: up to 18 lines. Lines are taken as they stand, except the four the format
// pads; the last line names the sysop and replaces the configured name.
#include "dropfile/drop_file_engine.h"
#include "session/session.h"

namespace {

using S = DoorSession;

// A name with a leading blank has an empty first name.
void ReadFirstName(const std::string& line) {
  size_t blank = line.find(' ');
  if (blank != std::string::npos) session.firstName = line.substr(0, blank);
}

void ReadConnectSpeed(const std::string& line) {
  session.connectSpeed = line == "0" ? "LOCAL" : line;
}
std::string WriteConnectSpeed() {
  return session.connectSpeed == "LOCAL" ? "0" : session.connectSpeed;
}

// "0" means the port runs at the connect speed.
void ReadPortSpeed(const std::string& line) {
  session.portSpeed = line == "0" ? session.connectSpeed : line;
}
std::string WritePortSpeed() {
  return session.portSpeed == "LOCAL" ? "0" : session.portSpeed;
}

void ReadSysopName(const std::string& line) {
  session.configSysopName = line;
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return;
  session.configSysopFirstName = line.substr(0, blank);
  session.configSysopLastName = line.substr(blank + 1);
}
std::string WriteSysopName() {
  return session.configSysopName;
}

const std::vector<LineField>& TribbsLines() {
  static const std::vector<LineField> lines = {
      Number16Line(1, &S::userRecord),
      CallerNameLine(2).AlsoRead(ReadFirstName),
      TextLine(3, &S::password),
      Number32Line(4, &S::securityLevel),
      TextLine(5, &S::expertMode).Trimmed(),
      FlagLine(6, &S::graphicsTerminal, kYesNo).Trimmed(),
      MinutesLeftLine(7),
      TextLine(8, &S::homePhone),
      TextLine(9, &S::city),
      TextLine(10, &S::birthDate),
      Number16Line(11, &S::nodeNumber),
      Number16Line(12, &S::comPort),
      CustomLine(13, ReadConnectSpeed, WriteConnectSpeed),
      CustomLine(14, ReadPortSpeed, WritePortSpeed),
      KeptLine(15),
      FlagLine(16, &S::errorCorrected, kYesNo).Trimmed(),
      TextLine(17, &S::bbsName),
      CustomLine(18, ReadSysopName, WriteSysopName).Trimmed(),
  };
  return lines;
}

void AfterFields() {
  session.localDisplay = true;
  SupplyLogonDefaults();
}

}  // namespace

const TextLayout kTribbsSysLayout = {
    .lineCount = 18, .trimEveryLine = false, .fields = TribbsLines, .afterFields = AfterFields};
