// DoorSession: the one record of caller, account, connection, screen, sysop and time
// data, filled from the BBS drop file at start and written back to it at the end.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The drop-file format a session was read from, by its number.
enum DropFileType : int16_t {
  kNoDropFile = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfoBbs = 4,
  kChainTxt = 5,
  kDorinfoDef = 6,
  kSfdoorsDat = 7,
  kUserinfoDat = 8,
  kGtuserBbs = 9,
  kTribbsSys = 10,
  kDoor32Sys = 11,
};

// The kind of link a DOOR32.SYS names, by its number there. A number outside these is
// held as read, for the diagnostic that refuses it.
enum class CommType : int16_t { kLocal = 0, kSerial = 1, kTelnet = 2 };

struct DoorSession {
  // Drop-file bookkeeping.
  DropFileType dropFileType = kNoDropFile;
  // The format hands the sysop's next-step mark back to the BBS, so the status rows show
  // it: recorded when the drop file is read.
  bool carriesNextFlag = false;
  std::string dropFilePath;           // trimmed, upper-cased, tokens expanded: for recognition
  std::string dropFilePathAsWritten;  // the same in the configuration file's own letter case
  std::map<int, std::string> keptLines;
  std::map<int, int32_t> keptNumbers;
  // Lines after the format's own last line, as read, written back after the own lines.
  std::vector<std::string> extraLines;
  // The PCBoard records as read. PCBOARD.SYS and USERS.SYS are held whole: BBS software
  // writes them longer than the record, and the bytes after it go back as they were.
  std::vector<unsigned char> pcbSysRecord;
  std::vector<unsigned char> pcbUserRecord;  // empty: the set-up has no user file
  std::vector<unsigned char> usersSysRecord;
  int16_t usersSysVersion = 0;
  std::string pcbUsersPath;      // PCBOARD.DAT line 29 as it stands
  std::string pcbUsersOpenPath;  // the file that line names on this host

  // Caller identity.
  std::string userName, firstName, lastName, userAlias, city, homePhone, dataPhone;
  std::string password, birthDate;
  int16_t userRecord = 0;
  // The name as the drop file gave it: the poll upper-cases userName for its own files,
  // and the BBS gets its own spelling back.
  std::string userNameAsRead;

  // Caller account.
  int32_t securityLevel = 0;
  int16_t timesOn = 0;
  std::string lastDateOn;
  int16_t pageLength = 0;
  std::string expertMode, defaultProtocol, conferencesJoined, conferenceExited;
  std::string expirationDate, lastNewFilesDate, userComment;
  int32_t totalUploads = 0, totalDownloads = 0, uploadK = 0, downloadK = 0;
  int32_t dailyDownloadK = 0, maxDailyDownloadK = 0, filesToday = 0;
  int16_t maxDailyFiles = 0, timeCredits = 0, defaultColor = 0, doorsOpened = 0;
  int16_t messagesLeft = 0, elapsedTimeOn = 0, minutesAllowed = 0;
  int32_t allowedBytes = 0;

  // Connection and node.
  int16_t comPort = 0;
  std::string comPortText, connectSpeed, portSpeed;
  int16_t dataBits = 0, nodeNumber = 0;
  bool localMode = false;       // no caller on a link: a LOCAL test or a local logon
  bool errorCorrected = false;  // the caller's modem corrects errors (the status row's E)
  // The node the host named with -N<n>; -1 when it named none. It is the session's node
  // (see SessionNode) while nodeNumber stays as read, for the drop file's write-back.
  int32_t hostNode = -1;
  // DOOR32.SYS names the link itself, and its handle.
  CommType commType = CommType::kLocal;
  int32_t commHandle = 0;

  // Screen, terminal and sysop flags.
  bool localDisplay = false;  // the sysop's screen shows the session
  bool printerOn = false, pageBellOn = false, callerAlarmOn = false;
  std::string sysopNextFlag, pcbNodeFlag, languageExt;
  bool ansiEnabled = false;       // the caller takes ANSI colour and positioning
  bool graphicsTerminal = false;  // the caller's terminal draws RIPscrip
  std::string graphicsMode;

  // Time, in minutes.
  std::string logonTime;
  int16_t logonMinute = 0, minutesLeft = 0, minutesUsed = 0, minutesRemaining = 0;
  int16_t sysopAdjustMinutes = 0, doorStartMinute = 0, minutesInDoor = 0;

  // Other texts.
  std::string bbsName, dropSysopFirstName, dropSysopLastName;
  std::string configBbsName, configSysopName, configSysopFirstName, configSysopLastName;
  std::string doorTitle, doorVersion;
  int16_t keyboardTimeout = 0;
};

extern DoorSession session;
void ResetSession();
// The node this session runs on: the host's -N number when given, else the drop file's.
int32_t SessionNode();
