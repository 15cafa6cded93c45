// DORINFOx.DEF: up to 13 lines; the character after DORINFO in the name is the node. It
// carries no logon time, call count or last-call date, so the reader supplies them.
#include "dropfile/drop_file_engine.h"
#include "session/session.h"

namespace {

using S = DoorSession;

// "19200 BAUD,N,8,1": the speed is the part before the first blank; a line without one
// gives no connect speed.
void ReadSpeedLine(const std::string& line) {
  size_t blank = line.find(' ');
  if (blank != std::string::npos) session.connectSpeed = line.substr(0, blank);
}

void ReadLastName(const std::string& line) {
  session.userName = session.firstName + " " + line;
}

void ReadGraphics(const std::string& line) {
  session.ansiEnabled = line != "0";
}

// A local run goes back as COM0, whatever port the file named.
void ReadPortText(const std::string& line) {
  session.comPortText = line;
}
std::string WritePort() {
  return session.localMode ? "COM0" : session.comPortText;
}

const std::vector<LineField>& DorinfoLines() {
  static const std::vector<LineField> lines = {
      TextLine(1, &S::bbsName).WrittenTrimmed(),
      TextLine(2, &S::dropSysopFirstName),
      TextLine(3, &S::dropSysopLastName),
      CustomLine(4, ReadPortText, WritePort),
      KeptLine(5).AlsoRead(ReadSpeedLine),
      KeptLine(6),
      TextLine(7, &S::firstName),
      TextLine(8, &S::lastName).AlsoRead(ReadLastName),
      TextLine(9, &S::city),
      TextLine(10, &S::graphicsMode).AlsoRead(ReadGraphics),
      Number32Line(11, &S::securityLevel).LeadingBlank(),
      MinutesLeftLine(12).LeadingBlank(),
      KeptLine(13).OnlyWhenNotEmpty(),
  };
  return lines;
}

// The node character: a digit, or a hex letter past node 9 (DORINFOA.DEF is node 10);
// anything else, or none, is node 1.
int16_t NodeOfName() {
  std::string mark = MidText(RightText(session.dropFilePath, 12), 8, 1);
  int16_t node = NumberField16(mark);
  if (mark.size() == 1 && mark[0] >= 'A' && mark[0] <= 'F') node = mark[0] - 'A' + 10;
  return node < 1 ? 1 : node;
}

// The port is judged once lines 1 to 5 are in; lines 6 to 13 touch neither the port
// nor the speed, so judging it after all of them gives the same run.
void AfterFields() {
  session.comPort = PortFromText(session.comPortText);
  LocalWhenPortUnusable();
  session.nodeNumber = NodeOfName();
  session.localDisplay = true;
  session.portSpeed = session.connectSpeed;
  SupplyLogonDefaults();
}

}  // namespace

const TextLayout kDorinfoDefLayout = {
    .lineCount = 13, .trimEveryLine = true, .fields = DorinfoLines, .afterFields = AfterFields};
