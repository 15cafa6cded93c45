// SFDOORS.DAT: up to 33 lines. The speed is a number (0 for a local caller), yes/no lines
// are TRUE/FALSE, and the logon time is given in seconds since midnight.
#include <string>

#include "dropfile/drop_file_engine.h"
#include "platform/platform.h"
#include "session/session.h"

namespace {

using S = DoorSession;

void ReadSpeed(const std::string& line) {
  session.connectSpeed = NumericValue(line) == 0 ? "LOCAL" : line;
}
std::string WriteSpeed() {
  return session.connectSpeed == "LOCAL" ? "0" : session.connectSpeed;
}

void ReadGraphics(const std::string& line) {
  if (UpperCase(line) != "TRUE") return;
  session.graphicsTerminal = true;
  session.ansiEnabled = true;
}

// h:m without leading zeros (9:5); the logon minute stays the one taken from the clock.
void ReadLogonSeconds(const std::string&) {
  int32_t seconds = session.keptNumbers[15];
  session.logonTime = std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

const std::vector<LineField>& SfdoorsLines() {
  static const std::vector<LineField> lines = {
      Number16Line(1, &S::userRecord),
      CallerNameLine(2),
      TextLine(3, &S::password),
      TextLine(4, &S::firstName),
      CustomLine(5, ReadSpeed, WriteSpeed),
      Number16Line(6, &S::comPort),
      MinutesLeftLine(7),
      KeptNumber32Line(8),
      KeptLine(9),
      KeptLine(10).AlsoRead(ReadGraphics),
      Number32Line(11, &S::securityLevel),
      Number32Line(12, &S::totalUploads),
      Number32Line(13, &S::totalDownloads),
      Number16Line(14, &S::minutesAllowed),
      KeptNumber32Line(15).AlsoRead(ReadLogonSeconds),
      KeptNumber32Line(16),
      KeptLine(17),
      KeptLine(18),
      KeptLine(19),
      KeptLine(20),
      FlagLine(21, &S::errorCorrected, kTrueFalse),
      KeptLine(22),
      KeptLine(23),
      Number16Line(24, &S::nodeNumber),
      KeptNumber32Line(25),
      Number32Line(26, &S::filesToday),
      Number32Line(27, &S::maxDailyDownloadK),
      Number32Line(28, &S::dailyDownloadK),
      Number32Line(29, &S::uploadK),
      Number32Line(30, &S::downloadK),
      TextLine(31, &S::homePhone),
      TextLine(32, &S::city),
      KeptLine(33).OnlyWhenNotEmpty(),
  };
  return lines;
}

// The file gives no call count or last-call date: this is call 1, today.
void BeforeOpen() {
  session.localDisplay = true;
  std::string date = DateText(Os().Now());  // mm-dd-yyyy
  session.lastDateOn = date.substr(0, 6) + date.substr(8, 2);
  session.logonTime = CurrentClockMinutes();
  session.logonMinute = MinuteOfDay(session.logonTime);
  session.timesOn = 1;
}

}  // namespace

const TextLayout kSfdoorsDatLayout = {
    .lineCount = 33, .trimEveryLine = true, .fields = SfdoorsLines, .beforeOpen = BeforeOpen};
