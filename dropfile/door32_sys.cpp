// DOOR32.SYS: 11 lines, read only, written by BBS software that runs doors on sockets.
// It names the caller's link itself: a comm type and the handle of that link.
#include <string>

#include "dropfile/drop_file_engine.h"
#include "dropfile/error_log.h"
#include "platform/descriptors.h"
#include "platform/platform.h"
#include "session/session.h"

namespace {

using S = DoorSession;

constexpr int16_t kRipEmulation = 3;

void ReadEmulation(const std::string& line) {
  int16_t emulation = NumberField16(line);
  session.ansiEnabled = emulation >= 1;
  session.graphicsTerminal = emulation == kRipEmulation;
}

void ReadCommType(const std::string& line) {
  session.commType = static_cast<CommType>(NumberField16(line));
}

const std::vector<LineField>& Door32Lines() {
  static const std::vector<LineField> lines = {
      CustomLine(1, ReadCommType, nullptr),
      Number32Line(2, &S::commHandle),
      TextLine(3, &S::connectSpeed),
      Number16Line(5, &S::userRecord),
      TextLine(6, &S::userName),
      TextLine(7, &S::userAlias),
      Number32Line(8, &S::securityLevel),
      MinutesLeftLine(9),
      TextLine(10, &S::graphicsMode).AlsoRead(ReadEmulation),
      Number16Line(11, &S::nodeNumber),
  };
  return lines;
}

// The handle of a serial caller is a Windows handle, meaningless here: the caller is on
// port 1's device, as for the other formats.
void AfterFields() {
  if (session.commType == CommType::kLocal) session.connectSpeed = "LOCAL";
  session.comPort = session.commType == CommType::kSerial ? 1 : 0;
  session.portSpeed = session.connectSpeed;
  session.localDisplay = true;
  SupplyLogonDefaults();
}

[[noreturn]] void UnusableLink(const std::string& why) {
  SysopDiagnostic("drop file " + session.dropFilePathAsWritten + ": " + why);
  throw DropFileStop{DropFileStop::Kind::kConfigurationError};
}

// A telnet handle is an inherited socket. Descriptors 1 and 2 are never one the door
// may speak telnet on, even when a host passes them: they may be the sysop's log.
LinkChoice TelnetLink() {
  int handle = session.commHandle;
  if (handle < 1) return LinkChoice{LinkKind::kStdio, -1};
  if (handle >= 3 && IsSocketDescriptor(handle)) return LinkChoice{LinkKind::kTelnetSocket, handle};
  UnusableLink("comm handle " + std::to_string(handle) + " is not an inherited socket");
}

}  // namespace

const TextLayout kDoor32SysLayout = {
    .lineCount = 11, .trimEveryLine = true, .fields = Door32Lines, .afterFields = AfterFields};

std::optional<LinkChoice> LinkNamedByDropFile() {
  if (session.dropFileType != kDoor32Sys) return std::nullopt;
  switch (session.commType) {
    case CommType::kLocal:
      return LinkChoice{LinkKind::kNone, -1};
    case CommType::kSerial:
      return LinkChoice{LinkKind::kSerial, -1};
    case CommType::kTelnet:
      return TelnetLink();
    default:
      UnusableLink("comm type " + std::to_string(static_cast<int>(session.commType)) +
                   " is none of 0, 1, 2");
  }
}
