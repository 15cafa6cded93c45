// CALLINFO.BBS: up to 36 lines, always written back whole. Its connect speed is a
// one-digit code, read and written through the same table.
#include <algorithm>
#include <array>
#include <utility>

#include "dropfile/drop_file_engine.h"
#include "session/session.h"

namespace {

using S = DoorSession;

constexpr std::array<std::pair<const char*, const char*>, 6> kSpeedCodes = {{
    {"0", "2400"},
    {"1", "300"},
    {"2", "1200"},
    {"3", "9600"},
    {"4", "19200"},
    {"5", "LOCAL"},
}};

// A line that is no code is taken as the speed itself (some BBSes write the speed, or
// codes of their own), and goes back as it came.
void ReadSpeed(const std::string& line) {
  session.connectSpeed = line;
  for (const auto& [code, speed] : kSpeedCodes) {
    if (line == code) session.connectSpeed = speed;
  }
}
std::string WriteSpeed() {
  for (const auto& [code, speed] : kSpeedCodes) {
    if (session.connectSpeed == speed) return code;
  }
  return session.connectSpeed;
}

void ReadGraphics(const std::string& line) {
  session.graphicsMode = line;
  session.ansiEnabled = line == "COLOR";
}
std::string WriteGraphics() {
  return session.graphicsMode;
}

void ReadLastDate(const std::string& line) {
  std::string date = LeftText(line, 8);
  std::replace(date.begin(), date.end(), '/', '-');
  session.lastDateOn = date;
}

void ReadLocalMark(const std::string& line) {
  if (UpperCase(line) == "LOCAL") session.connectSpeed = "LOCAL";
}

// Some BBSes write the bare port number here rather than COM1; either names the port.
void ReadPort(const std::string& line) {
  bool bare = !line.empty() && line[0] >= '0' && line[0] <= '9';
  session.comPort = bare ? NumberField16(line) : PortFromText(line);
}
void ReadErrorControl(const std::string& line) {
  if (line.find("MNP") != std::string::npos) session.errorCorrected = true;
}

// Files of 31 lines carry no node; the node is never below 1.
void ReadNode(const std::string& line) {
  session.nodeNumber = std::max<int16_t>(1, NumberField16(line));
}
std::string WriteNode() {
  return NumberText(session.nodeNumber);
}

std::string WriteMinutesUsed() {
  return NumberText(session.minutesUsed);
}

const std::vector<LineField>& CallinfoLines() {
  static const std::vector<LineField> lines = {
      CallerNameLine(1),
      CustomLine(2, ReadSpeed, WriteSpeed),
      TextLine(3, &S::city),
      Number32Line(4, &S::securityLevel),
      MinutesLeftLine(5),
      CustomLine(6, ReadGraphics, WriteGraphics),
      TextLine(7, &S::password),
      Number16Line(8, &S::userRecord),
      CustomLine(9, nullptr, WriteMinutesUsed),
      KeptLine(10),
      KeptLine(11).AlsoRead(ReadLogonTimeOfLine),
      TextLine(12, &S::conferencesJoined),
      Number32Line(13, &S::filesToday),
      Number32Line(14, &S::maxDailyDownloadK),
      Number32Line(15, &S::dailyDownloadK),
      KeptNumber32Line(16),
      TextLine(17, &S::homePhone),
      KeptLine(18).AlsoRead(ReadLastDate),
      TextLine(19, &S::expertMode),
      TextLine(20, &S::defaultProtocol),
      TextLine(21, &S::lastNewFilesDate),
      Number16Line(22, &S::timesOn),
      Number16Line(23, &S::pageLength),
      KeptLine(24),
      Number32Line(25, &S::totalUploads),
      Number32Line(26, &S::totalDownloads),
      KeptLine(27),
      KeptLine(28).AlsoRead(ReadLocalMark),
      TextLine(29, &S::comPortText).AlsoRead(ReadPort),
      TextLine(30, &S::birthDate),
      TextLine(31, &S::portSpeed),
      KeptLine(32),
      KeptLine(33).AlsoRead(ReadErrorControl),
      KeptLine(34),
      CustomLine(35, ReadNode, WriteNode),
      KeptLine(36),
  };
  return lines;
}

// Line 2 is assigned before lines 28 and 29, so either of them can still make the run
// local.
void AfterFields() {
  LocalWhenPortUnusable();
  session.localDisplay = true;
}

}  // namespace

const TextLayout kCallinfoBbsLayout = {
    .lineCount = 36, .trimEveryLine = true, .fields = CallinfoLines, .afterFields = AfterFields};
