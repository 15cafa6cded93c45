/*
 * Lays out a scratch directory from the fuzz input, starts the door over it twice and compares the
 * two callers as maps from field name to text. The global session carries the data from the start
 * through FromSession to WriteBack, so these run in that order within one FreshDoor. Only the
 * first caller and the written bytes outlive the first door. Input that cannot start the door or
 * be written back ends the run quietly, but once a first write has worked, the same failures on
 * the second pass are reported.
 */
#include "fuzz/text_drop_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "fuzz/fuzz_support.h"
#include "kernel/kernel.h"
#include "platform/descriptors.h"
#include "session/session.h"

namespace {

// Descriptors a DOOR32.SYS handle may name, at fixed numbers so seeds can name them: an
// inherited socket, and a pipe and a file that are no sockets.
constexpr int kSocketHandle = 40, kPipeHandle = 41, kFileHandle = 42;

// Runs once per process: later inputs find the descriptors already in place, and none is closed
// here.
void OpenInheritedDescriptors() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  int pair[2], pipes[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || pipe(pipes) != 0) {
    FuzzFailure(__FILE__, __LINE__, "no socket or pipe for the handles");
  }
  int file = open("/dev/null", O_RDONLY);
  // dup2 replaces whatever already held the number. A failed open needs no test of its own, since
  // its -1 makes the dup2 fail too.
  if (dup2(pair[0], kSocketHandle) < 0 || dup2(pipes[0], kPipeHandle) < 0 ||
      dup2(file, kFileHandle) < 0) {
    FuzzFailure(__FILE__, __LINE__, "cannot place the handles");
  }
}

// The caller's data as read, by name, so a difference names its field.
using Caller = FieldValues;

Caller FromSession() {
  const DoorSession& s = session;
  Caller c = {
      {"userName", s.userName},
      {"firstName", s.firstName},
      {"lastName", s.lastName},
      {"userAlias", s.userAlias},
      {"city", s.city},
      {"homePhone", s.homePhone},
      {"dataPhone", s.dataPhone},
      {"password", s.password},
      {"birthDate", s.birthDate},
      {"lastDateOn", s.lastDateOn},
      {"expertMode", s.expertMode},
      {"defaultProtocol", s.defaultProtocol},
      {"conferencesJoined", s.conferencesJoined},
      {"lastNewFilesDate", s.lastNewFilesDate},
      {"comPortText", s.comPortText},
      {"connectSpeed", s.connectSpeed},
      {"portSpeed", s.portSpeed},
      {"graphicsMode", s.graphicsMode},
      {"logonTime", s.logonTime},
      {"bbsName", s.bbsName},
      {"dropSysopFirstName", s.dropSysopFirstName},
      {"dropSysopLastName", s.dropSysopLastName},
      {"configSysopName", s.configSysopName},
  };
  // Flags become text along with the numbers, so a true localMode is held as "1", the form the
  // port exemption in CheckTextDropFile tests for.
  const std::vector<std::pair<const char*, int64_t>> numbers = {
      {"userRecord", s.userRecord},
      {"securityLevel", s.securityLevel},
      {"timesOn", s.timesOn},
      {"pageLength", s.pageLength},
      {"totalUploads", s.totalUploads},
      {"totalDownloads", s.totalDownloads},
      {"uploadK", s.uploadK},
      {"downloadK", s.downloadK},
      {"dailyDownloadK", s.dailyDownloadK},
      {"maxDailyDownloadK", s.maxDailyDownloadK},
      {"filesToday", s.filesToday},
      {"minutesAllowed", s.minutesAllowed},
      {"comPort", s.comPort},
      {"nodeNumber", s.nodeNumber},
      {"localMode", s.localMode},
      {"errorCorrected", s.errorCorrected},
      {"localDisplay", s.localDisplay},
      {"ansiEnabled", s.ansiEnabled},
      {"graphicsTerminal", s.graphicsTerminal},
      {"logonMinute", s.logonMinute},
      {"minutesLeft", s.minutesLeft},
  };
  for (const auto& [name, value] : numbers) c[name] = std::to_string(value);
  // The line number is part of the key, so a line kept in one reading and absent from the other
  // counts as a difference, as does one that moved.
  for (const auto& [line, text] : s.keptLines) c["kept line " + std::to_string(line)] = text;
  for (const auto& [line, n] : s.keptNumbers)
    c["kept number " + std::to_string(line)] = std::to_string(n);
  for (size_t i = 0; i < s.extraLines.size(); ++i)
    c["extra line " + std::to_string(i)] = s.extraLines[i];
  return c;
}

bool IsSocketLink(const LinkChoice& link) {
  return link.kind == LinkKind::kTelnetSocket || link.kind == LinkKind::kRawSocket;
}

// Whatever the file names, the door talks to no descriptor that is not an inherited
// socket, nor to the sysop's standard output or error.
void CheckLink(const FakePlatform& fake) {
  for (const LinkChoice& link : {kernel.linkChoice, fake.link}) {
    if (!IsSocketLink(link)) continue;
    // Handle 40 passes; 41 and 42 fail the socket test, and 1 fails the lower bound even where
    // standard output is itself a socket.
    FUZZ_CHECK(link.descriptor >= 3 && IsSocketDescriptor(link.descriptor),
               "descriptor " + std::to_string(link.descriptor) + " adopted as the caller's link");
  }
}

// The exit's write with the minutes the caller had; false when it faulted.
bool WriteBack() {
  session.minutesRemaining = session.minutesLeft;
  try {
    WriteDropFile();
  } catch (const Fault&) {
    // Swallowed so that the caller decides: the first pass drops such input, the second reports
    // it.
    return false;
  }
  return true;
}

}  // namespace

int CheckTextDropFile(DropFileType type, const char* fileName, const uint8_t* data, size_t size) {
  OpenInheritedDescriptors();
  std::vector<std::string> parts = InputParts(data, size, 3);
  ScratchDirectory scratch;
  WriteScratchFile("tallymo.cfg",
                   std::string(fileName) + "\r\nHarbour Lights\r\nAda\r\nByron\r\n" + parts[2]);
  WriteScratchFile(fileName, parts[0]);
  WriteScratchFile("DOOR.SYS", parts[1]);

  const DropFileFormat* format = DropFileFormatOfType(type);
  // Compares pointers: the name and the type must lead to the same table entry. The null test also
  // covers the use of format->write below.
  FUZZ_CHECK(format && FindDropFileFormat(UpperCase(fileName)) == format,
             std::string(fileName) + " chooses another format");
  Caller first;
  std::string written;
  {
    FreshDoor door;
    if (!StartFromConfiguration()) return 0;
    FUZZ_CHECK(session.dropFileType == type,
               "started with format " + std::to_string(session.dropFileType));
    CheckLink(door.fake);
    first = FromSession();
    if (!WriteBack()) return 0;
    FUZZ_CHECK(ReadScratchFile("DOOR.SYS") == parts[1], "the DOOR.SYS beside was written");
    written = ReadScratchFile(fileName);
  }
  if (!format->write) {
    FUZZ_CHECK(written == parts[0], "a read-only format was written back");
    return 0;
  }
  FreshDoor door;
  FUZZ_CHECK(StartFromConfiguration(), "the written-back file does not start the door");
  Caller again = FromSession();
  // A local run may write its port back as none (DORINFOx.DEF's COM0): a port no caller
  // is on; the second write below still holds the file to one form.
  if (first["localMode"] == "1") {
    // Both keys go from both maps, or the one left behind would itself be a difference. A changed
    // localMode still shows in the comparison.
    for (Caller* caller : {&first, &again}) caller->erase("comPort"), caller->erase("comPortText");
  }
  FUZZ_CHECK(again == first,
             "the written-back file reads differently:" + FieldDifferences(first, again));
  // The file is read only if the write worked, and is compared with the bytes of the first pass.
  FUZZ_CHECK(WriteBack() && ReadScratchFile(fileName) == written,
             "writing the same caller again gives another file");
  return 0;
}
