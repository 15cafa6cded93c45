// CHAIN.TXT: up to 29 lines, read only. Times are given in seconds; no logon time.
#include "base/rounding.h"
#include "dropfile/drop_file_engine.h"
#include "session/session.h"

namespace {

using S = DoorSession;

void ReadAnsi(const std::string& line) {
  if (line.find('1') != std::string::npos) session.ansiEnabled = true;
}

// "    2760.00" seconds: whole minutes, the remainder dropped. A count beyond the field
// is the field's largest, as for every format's minutes left.
void ReadSecondsLeft(const std::string& line) {
  double seconds = RoundHalfEven(NumericValue(line));
  session.minutesLeft = SaturatedInt16(RoundTowardZero(seconds / 60));
}

// A connection in kilobytes per second is how the file marks the local console.
void ReadSpeed(const std::string& line) {
  session.connectSpeed = line.find("KB") != std::string::npos ? "LOCAL" : line;
}

const std::vector<LineField>& ChainLines() {
  static const std::vector<LineField> lines = {
      TextLine(3, &S::userName),
      TextLine(8, &S::lastDateOn),
      Number32Line(11, &S::securityLevel),
      CustomLine(14, ReadAnsi, nullptr),
      CustomLine(16, ReadSecondsLeft, nullptr),
      CustomLine(20, ReadSpeed, nullptr),
      Number16Line(21, &S::comPort),
      Number32Line(27, &S::totalUploads),
      Number32Line(29, &S::totalDownloads),
  };
  return lines;
}

void AfterFields() {
  session.localDisplay = true;
  session.nodeNumber = 1;
}

}  // namespace

const TextLayout kChainTxtLayout = {
    .lineCount = 29, .trimEveryLine = true, .fields = ChainLines, .afterFields = AfterFields};
