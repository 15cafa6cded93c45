// USERINFO.DAT: up to 19 lines, read over the DOOR.SYS beside it, which supplies every
// field USERINFO.DAT lacks. Only USERINFO.DAT is written back.
#include <algorithm>
#include <string>

#include "dropfile/drop_file_engine.h"
#include "session/session.h"

namespace {

using S = DoorSession;

const std::vector<LineField>& UserinfoLines() {
  static const std::vector<LineField> lines = {
      CallerNameLine(1),
      // Replaces the DOOR.SYS speed, a "LOCAL" from its port test included.
      TextLine(2, &S::connectSpeed),
      KeptLine(3),
      KeptLine(4),
      FlagLine(5, &S::errorCorrected, kYesNo),
      KeptLine(6).AlsoRead(ReadLogonTimeOfLine),
      KeptLine(7),
      MinutesLeftLine(8),
      KeptLine(9),
      KeptNumber16Line(10),
      KeptNumber16Line(11),
      KeptLine(12),
      KeptNumber16Line(13),
      KeptLine(14),
      TextLine(15, &S::userAlias),
      KeptLine(16),
      KeptNumber32Line(17),
      KeptNumber32Line(18),
      TextLine(19, &S::lastNewFilesDate).WrittenTrimmed(),
  };
  return lines;
}

// The DOOR.SYS reader runs in full under the DOOR.SYS path, then the path is restored.
class DropFilePathSwap {
 public:
  explicit DropFilePathSwap(const std::string& siblingName)
      : upper_(session.dropFilePath), asWritten_(session.dropFilePathAsWritten) {
    session.dropFilePathAsWritten = SiblingOpenPath(siblingName);
    session.dropFilePath =
        LeftText(upper_, upper_.size() - std::min<size_t>(12, upper_.size())) + siblingName;
  }
  ~DropFilePathSwap() {
    session.dropFilePath = upper_;
    session.dropFilePathAsWritten = asWritten_;
  }
  DropFilePathSwap(const DropFilePathSwap&) = delete;
  DropFilePathSwap& operator=(const DropFilePathSwap&) = delete;

 private:
  std::string upper_, asWritten_;
};

}  // namespace

const TextLayout kUserinfoDatLayout = {
    .lineCount = 19, .trimEveryLine = true, .fields = UserinfoLines};

void ReadUserinfoDat(const DropFileFormat& format) {
  {
    DropFilePathSwap swap("DOOR.SYS");
    const DropFileFormat& doorSys = *DropFileFormatOfType(kDoorSys);
    doorSys.read(doorSys);
  }
  ReadTextFormat(format);
}
