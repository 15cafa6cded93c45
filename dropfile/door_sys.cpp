// DOOR.SYS: up to 52 lines, one value each. The line table drives both directions; the
// lines that convert on the way name small functions of their own.
#include "dropfile/drop_file_engine.h"
#include "session/session.h"

namespace {

using S = DoorSession;

// The speed is both kept for writing back and the session's connect speed.
void ReadSpeed(const std::string& line) {
  session.connectSpeed = line;
}

// mm/dd/yy becomes mm-dd-yy by character positions, whatever the separators were. A line
// without a digit is no date (empty, or a first call's "Never."): it is held and written
// back as read.
void ReadLastDate(const std::string& line) {
  bool date = line.find_first_of("0123456789") != std::string::npos;
  session.lastDateOn =
      !date ? line : LeftText(line, 2) + "-" + MidText(line, 4, 2) + "-" + RightText(line, 2);
}
std::string WriteLastDate() {
  return session.lastDateOn;
}

void ReadGraphics(const std::string& line) {
  session.graphicsMode = UpperCase(line);
  bool colour = session.graphicsMode == "GR" || session.graphicsMode == "RIP";
  session.ansiEnabled = colour;
}
std::string WriteGraphics() {
  return session.graphicsMode;
}

void ReadConferenceExited(const std::string& line) {
  session.conferenceExited = line;
}
std::string WriteConferenceExited() {
  size_t first = session.conferenceExited.find_first_not_of(' ');
  return first == std::string::npos ? "" : session.conferenceExited.substr(first);
}

void ReadLogonTime(const std::string& line) {
  session.logonTime = line;
  session.logonMinute = MinuteOfDay(line);
}
std::string WriteLogonTime() {
  return session.logonTime;
}

const std::vector<LineField>& DoorSysLines() {
  static const std::vector<LineField> lines = {
      TextLine(1, &S::comPortText).AlsoRead(ReadPortOfText),
      KeptLine(2).AlsoRead(ReadSpeed),
      Number16Line(3, &S::dataBits),
      Number16Line(4, &S::nodeNumber),
      TextLine(5, &S::portSpeed),
      FlagLine(6, &S::localDisplay, kYesNo),
      FlagLine(7, &S::printerOn, kYesNo),
      FlagLine(8, &S::pageBellOn, kYesNo),
      FlagLine(9, &S::callerAlarmOn, kYesNo),
      CallerNameLine(10),
      TextLine(11, &S::city),
      TextLine(12, &S::homePhone),
      TextLine(13, &S::dataPhone),
      TextLine(14, &S::password),
      Number32Line(15, &S::securityLevel),
      Number16Line(16, &S::timesOn),
      CustomLine(17, ReadLastDate, WriteLastDate),
      KeptLine(18),
      MinutesLeftLine(19),
      CustomLine(20, ReadGraphics, WriteGraphics),
      Number16Line(21, &S::pageLength),
      TextLine(22, &S::expertMode),
      TextLine(23, &S::conferencesJoined),
      CustomLine(24, ReadConferenceExited, WriteConferenceExited),
      TextLine(25, &S::expirationDate),
      Number16Line(26, &S::userRecord),
      TextLine(27, &S::defaultProtocol),
      Number32Line(28, &S::totalUploads),
      Number32Line(29, &S::totalDownloads),
      Number32Line(30, &S::dailyDownloadK),
      Number32Line(31, &S::maxDailyDownloadK),
      TextLine(32, &S::birthDate),
      KeptLine(33).OnlyWhenNotEmpty(),
      KeptLine(34).OnlyWhenNotEmpty(),
      KeptLine(35),
      TextLine(36, &S::userAlias),
      KeptLine(37),
      FlagLine(38, &S::errorCorrected, kYesNo),
      KeptLine(39),
      KeptLine(40),
      Number16Line(41, &S::defaultColor),
      Number16Line(42, &S::timeCredits),
      TextLine(43, &S::lastNewFilesDate),
      CustomLine(44, ReadLogonTime, WriteLogonTime),
      KeptLine(45),
      Number16Line(46, &S::maxDailyFiles),
      Number32Line(47, &S::filesToday),
      Number32Line(48, &S::uploadK),
      Number32Line(49, &S::downloadK),
      TextLine(50, &S::userComment),
      Number16Line(51, &S::doorsOpened),
      Number16Line(52, &S::messagesLeft),
  };
  return lines;
}

// The speed is taken before the port is judged, so a port the door cannot use still
// turns the run local.
void AfterFields() {
  LocalWhenPortUnusable();
  if (session.logonTime.empty()) {
    session.logonTime = CurrentClockMinutes();
    session.logonMinute = MinuteOfDay(session.logonTime);
  }
}

}  // namespace

// Lines 33 and 34 each end the file early when empty, so lines 35 to 52 go only with 34.
const TextLayout kDoorSysLayout = {
    .lineCount = 52, .trimEveryLine = true, .fields = DoorSysLines, .afterFields = AfterFields};
