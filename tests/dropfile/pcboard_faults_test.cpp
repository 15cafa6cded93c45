// PCBoard set-ups that cannot be used: record numbers the user file does not hold, missing
// or short files, values one byte cannot take, and damaged bytes. Each ends in the error
// trap's fault or the reader's own message, and none leaves a file changed.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "dropfile/pcboard.h"
#include "platform/files.h"
#include "tests/dropfile/pcboard_fixture.h"

namespace {

// Puts unusable PCBoard set-ups through ReadDropFile and WriteDropFile and checks how each attempt
// ends. A table row builds a PcbFiles, Arrange writes it to the test directory, Name picks the
// format by its drop file, and Unchanged compares the disk with what Arrange wrote. The fault
// tables call the reader and writer directly, so a Fault arrives with its code and location; the
// message tests go through RunDropFileStep and judge the exit by screen, bell and VESTRL.ERR. The
// rest covers the sysop's level keys and files that are cut short or randomly damaged.
struct ReadFaultCase {
  const char* name;
  const char* drop;
  // A function and not a value, so the images are built when the test runs and the row itself
  // holds only pointers and numbers.
  PcbFiles (*files)();
  int16_t code, location;
  const char* blamed;  // how the sysop's line names the file at fault
};

constexpr const char* kUserFile = "user file USERS (PCBOARD.DAT line 29)";
constexpr const char* kPcboardDat = "file PCBOARD.DAT";

// The user file has three records of 400 bytes, so 1 to 3 are the usable numbers. Rows without
// PCBOARD.DAT also leave out USERS.SYS, because a USERS.SYS can stand in as the caller's record.
// Format 1 faults carry location 50, format 2 faults location 0.
const ReadFaultCase kReadFaults[] = {
    {"RecordZero", "PCBOARD.SYS",
     [] { return PcbFiles{.pcbSys = PcbSysImage(0).Bytes(), .usersSys = std::nullopt}; },
     kBadRecordNumber, 50, kUserFile},
    {"RecordNegative", "PCBOARD.SYS",
     [] { return PcbFiles{.pcbSys = PcbSysImage(-3).Bytes(), .usersSys = std::nullopt}; },
     kBadRecordNumber, 50, kUserFile},
    {"RecordPastTheEnd", "PCBOARD.SYS",
     [] { return PcbFiles{.pcbSys = PcbSysImage(4).Bytes(), .usersSys = std::nullopt}; },
     kBadRecordNumber, 50, kUserFile},
    {"LastRecordCutShort", "PCBOARD.SYS",
     [] {
       // Record 3 takes bytes 800 to 1199; cut at 1000, only 200 of its 400 bytes are left, which
       // counts as a record the file does not hold.
       return PcbFiles{.pcbSys = PcbSysImage(3).Bytes(),
                       .users = UserFileBytes(3, 3).substr(0, 1000),
                       .usersSys = std::nullopt};
     },
     kBadRecordNumber, 50, kUserFile},
    {"EmptyUserFile", "PCBOARD.SYS",
     [] {
       return PcbFiles{.pcbSys = PcbSysImage(1).Bytes(), .users = "", .usersSys = std::nullopt};
     },
     kBadRecordNumber, 50, kUserFile},
    {"UserFileMissing", "PCBOARD.SYS",
     [] { return PcbFiles{.users = std::nullopt, .usersSys = std::nullopt}; }, kFileNotFound, 50,
     kUserFile},
    {"PcboardDatMissing", "PCBOARD.SYS",
     [] { return PcbFiles{.dat = std::nullopt, .usersSys = std::nullopt}; }, kFileNotFound, 50,
     kPcboardDat},
    {"PcboardDatOf118Lines", "PCBOARD.SYS",
     [] { return PcbFiles{.dat = PcboardDatText("USERS", "0", 118), .usersSys = std::nullopt}; },
     kInputPastEnd, 50, kPcboardDat},
    {"Format2RecordPastTheEnd", "USERS.SYS",
     [] { return PcbFiles{.pcbSys = PcbSysImage(4).Bytes()}; }, kBadRecordNumber, 0, kUserFile},
    {"Format2PcboardDatMissing", "USERS.SYS",
     [] { return PcbFiles{.dat = std::nullopt, .usersSys = std::nullopt}; }, kFileNotFound, 0,
     kPcboardDat},
};

class ReadFaultTest : public PcboardTest, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(ReadFaultTest, EndsInTheErrorTrapBeforeAnythingIsWritten) {
  const ReadFaultCase& c = GetParam();
  Arrange(c.files());
  Name(c.drop);
  // Code 0 stands for no fault, so a read that goes through fails the comparison below.
  Fault fault{0, 0};
  try {
    ReadDropFile();
  } catch (const Fault& thrown) {
    fault = thrown;
  }
  EXPECT_EQ(fault.code, c.code);
  EXPECT_EQ(fault.location, c.location);
  EXPECT_EQ(dropFileInput.fileInUse, c.blamed);
  EXPECT_EQ(Unchanged(), "");
}

INSTANTIATE_TEST_SUITE_P(SetUps, ReadFaultTest, ::testing::ValuesIn(kReadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteFaultCase {
  const char* name;
  int32_t securityLevel;  // -999: as read
  int16_t pageLength;     // -999: as read
  int usersSysLevel;
};

// The user record keeps the level and the page length in one byte each, so 0 to 255 fits. The last
// row changes nothing in the session: USERS.SYS holds the level as a 16-bit word, so 300 is read
// without trouble and fails only on its way into the user record.
constexpr WriteFaultCase kWriteFaults[] = {
    {"Level256", 256, -999, 30},
    {"LevelBelowZero", -1, -999, 30},
    {"PageLength256", -999, 256, 30},
    {"LevelOf300FromUsersSys", -999, -999, 300},
};

class WriteFaultTest : public PcboardTest, public ::testing::WithParamInterface<WriteFaultCase> {};

// Checked before the first write, so the three files are never left half-updated.
TEST_P(WriteFaultTest, ValueOneByteCannotHoldWritesNoFile) {
  const WriteFaultCase& c = GetParam();
  ReadFormat2(PcbFiles{.usersSys = UsersSysImage().Int16(145, c.usersSysLevel).Bytes()});
  if (c.securityLevel != -999) session.securityLevel = c.securityLevel;
  if (c.pageLength != -999) session.pageLength = c.pageLength;
  // The image holds 60 minutes, so a PCBOARD.SYS written in spite of the fault would differ and
  // show in Unchanged.
  session.minutesRemaining = 45;
  Fault fault{0, 0};
  try {
    WriteDropFile();
  } catch (const Fault& thrown) {
    fault = thrown;
  }
  EXPECT_EQ(fault.code, kIllegalFunctionCall);
  EXPECT_EQ(Unchanged(), "");
}

INSTANTIATE_TEST_SUITE_P(Values, WriteFaultTest, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PcboardTest, Format1WriteFaultCarriesItsLocation) {
  ReadFormat1();
  session.securityLevel = 256;
  try {
    WriteDropFile();
    // Without this a write that raised no fault would skip the checks in the handler and pass them
    // unseen.
    FAIL() << "the write went through";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.code, kIllegalFunctionCall);
    EXPECT_EQ(fault.location, 50);
  }
  EXPECT_EQ(Unchanged(), "");
}

struct MessageCase {
  const char* name;
  const char* drop;
  PcbFiles (*files)();
  const char* message;
};

// Most short files here lack a single byte: PCBOARD.SYS needs 128, USERS.SYS 258 in version 1450
// and 285 in version 1500. A missing PCBOARD.SYS gives this message in format 2 only; in format 1
// it is a fault.
const MessageCase kMessages[] = {
    {"Format2PcboardSysMissing", "USERS.SYS", [] { return PcbFiles{.pcbSys = std::nullopt}; },
     "Error reading PCBOARD.SYS"},
    {"Format2PcboardSysShort", "USERS.SYS",
     [] { return PcbFiles{.pcbSys = PcbSysImage().Bytes().substr(0, 127)}; },
     "Error reading PCBOARD.SYS"},
    {"Format1PcboardSysShort", "PCBOARD.SYS",
     [] {
       return PcbFiles{.pcbSys = PcbSysImage().Bytes().substr(0, 100), .usersSys = std::nullopt};
     },
     "Error reading PCBOARD.SYS"},
    {"UsersSysMissing", "USERS.SYS", [] { return PcbFiles{.usersSys = std::nullopt}; },
     "Error reading USERS.SYS"},
    {"UsersSysShort", "USERS.SYS",
     [] { return PcbFiles{.usersSys = UsersSysImage(1450, 257).Bytes()}; },
     "Error reading USERS.SYS"},
    {"UsersSys1500ShorterThanItsRecord", "USERS.SYS",
     [] { return PcbFiles{.usersSys = UsersSysImage(1500, 285).Bytes().substr(0, 284)}; },
     "Error reading USERS.SYS"},
    // 40 + 218 + one bit field of 5 bytes + 2 areas of 4 bytes: 271.
    {"UsersSysShorterThanItsAreasAndBitFields", "USERS.SYS",
     [] {
       // The header asks for one byte more than the 270 there are; UsersSysLayoutTest reads the
       // same header from 271 bytes.
       Image header = UsersSysImage(1530, 270).Int16(8, 2).Int16(10, 1).Int16(12, 5);
       return PcbFiles{.usersSys = header.Bytes()};
     },
     "Error reading USERS.SYS"},
    {"UsersSysHeaderGivesLessThanTheFields", "USERS.SYS",
     [] { return PcbFiles{.usersSys = UsersSysImage(1530, 297).Int16(6, 100).Bytes()}; },
     "Error reading USERS.SYS"},
};

class MessageTest : public PcboardTest, public ::testing::WithParamInterface<MessageCase> {};

// The reader's own message: a bell, the text, four seconds, the end; no error log line of
// the trap's, only the sysop's line naming the file.
TEST_P(MessageTest, ShowsTheMessageAndEndsWritingNothing) {
  const MessageCase& c = GetParam();
  Arrange(c.files());
  Name(c.drop);
  // The message path must leave through the program's exit; a plain return from the step is not
  // enough.
  ExpectExit([] { RunDropFileStep(ReadDropFile); });
  EXPECT_EQ(fake.bells, 1);
  EXPECT_EQ(Trim(fake.Screen().RowText(1)), c.message);
  EXPECT_NEAR(fake.sleptSeconds, 4, 0.1);
  // The log names the bare file, so it is cut from the message: "Error reading USERS.SYS" gives
  // "USERS.SYS".
  std::string file = std::string(c.message).substr(std::string("Error reading ").size());
  EXPECT_EQ(ReadFile("VESTRL.ERR"),
            "tallymo: drop file " + file + ": cannot be read (missing or too short)\r\n");
  EXPECT_EQ(Unchanged(), "");
}

INSTANTIATE_TEST_SUITE_P(SetUps, MessageTest, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// The BBS leaves the connect speed empty when the caller is gone.
TEST_F(PcboardTest, EmptyConnectSpeedEndsSilently) {
  for (const char* drop : {"PCBOARD.SYS", "USERS.SYS"}) {
    // Five blanks cover the whole speed field at offset 18, where the image has "14400".
    Arrange(PcbFiles{.pcbSys = PcbSysImage().Text(18, "     ").Bytes()});
    Name(drop);
    ExpectExit([] { RunDropFileStep(ReadDropFile); });
    EXPECT_EQ(fake.bells, 0) << drop;
    EXPECT_EQ(Trim(fake.Screen().RowText(1)), "") << drop;
    EXPECT_EQ(Unchanged(), "") << drop;
  }
}

TEST_F(PcboardTest, MissingPcboardSysIsFileNotFoundAtLocation50) {
  // Nothing is arranged, so the directory has no PCBOARD.SYS, and the trap's log line must show
  // both the code 53 and the location 50.
  Name("PCBOARD.SYS");
  ExpectExit([] { RunDropFileStep(ReadDropFile); });
  EXPECT_NE(ReadFile("VESTRL.ERR").find("53"), std::string::npos) << ReadFile("VESTRL.ERR");
  EXPECT_NE(ReadFile("VESTRL.ERR").find("50"), std::string::npos) << ReadFile("VESTRL.ERR");
}

struct LevelKeyCase {
  const char* name;
  DropFileType type;
  int32_t before;
  // A key is a NUL followed by the scan code, so it needs a std::string; a C string would end at
  // the NUL.
  const std::string* key;
  int32_t after;
};

// Right stops at 255 for both PCBoard types, since WriteDropFile refuses 256. Left takes one off
// even above that range, 300 to 299, and does not pull the level down to 255. DOOR.SYS has no such
// limit and stops at the largest int32_t, where one more would overflow.
const LevelKeyCase kLevelKeys[] = {
    {"PcboardRightStopsAt255", kPcboardSys, 255, &kRight, 255},
    {"PcboardRightReaches255", kPcboardSys, 254, &kRight, 255},
    {"UsersSysRightStopsAt255", kUsersSys, 255, &kRight, 255},
    {"PcboardLeftStopsAt0", kPcboardSys, 0, &kLeft, 0},
    {"PcboardLeftReaches0", kPcboardSys, 1, &kLeft, 0},
    {"PcboardLeftFromAbove255", kPcboardSys, 300, &kLeft, 299},
    {"DoorSysRightPast255", kDoorSys, 255, &kRight, 256},
    {"DoorSysRightStopsAtItsTop", kDoorSys, std::numeric_limits<int32_t>::max(), &kRight,
     std::numeric_limits<int32_t>::max()},
};

class LevelKeyTest : public PcboardTest, public ::testing::WithParamInterface<LevelKeyCase> {};

TEST_P(LevelKeyTest, StopsAtWhatTheFamilyWrites) {
  const LevelKeyCase& c = GetParam();
  session.dropFileType = c.type;
  session.securityLevel = c.before;
  RunSysopKey(*c.key);
  EXPECT_EQ(session.securityLevel, c.after);
}

INSTANTIATE_TEST_SUITE_P(Keys, LevelKeyTest, ::testing::ValuesIn(kLevelKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Truncated, emptied and randomly damaged files: every read ends in the session filled,
// the program's end or a fault, and a record that was taken is whole.
class DamagedFilesTest : public PcboardTest {
 protected:
  // All callers pass all four files, so Arrange overwrites whatever the round before left behind.
  // A Fault or DoorExit from the read or the write is an accepted end; any other exception fails
  // the test.
  void Run(const PcbFiles& files, const char* drop) {
    ResetSession();
    Arrange(files);
    Name(drop);
    try {
      RunDropFileStep(ReadDropFile);
      // The user record is empty when no user file was used; otherwise it is one full record.
      EXPECT_TRUE(session.pcbUserRecord.empty() || session.pcbUserRecord.size() == 400);
      EXPECT_GE(session.pcbSysRecord.size(), 128u);
      session.minutesRemaining = 10;
      WriteDropFile();
    } catch (const Fault&) {
    } catch (const DoorExit&) {
    }
  }
};

TEST_F(DamagedFilesTest, TruncatedFilesNeverCrash) {
  // The sizes sit on both sides of the record ends: 127 and 128, 257 and 258, 284 and 285, 399 and
  // 400. The caller's record ends at byte 800, so 799 cuts off its last byte. A size beyond the
  // file's length leaves it whole.
  for (size_t size : {0, 1, 2, 24, 64, 127, 128, 200, 257, 258, 284, 285, 399, 400, 799, 1000}) {
    for (const char* drop : {"PCBOARD.SYS", "USERS.SYS"}) {
      PcbFiles full;
      Run(PcbFiles{.pcbSys = full.pcbSys->substr(0, size)}, drop);
      Run(PcbFiles{.users = full.users->substr(0, size)}, drop);
      Run(PcbFiles{.usersSys = full.usersSys->substr(0, size)}, drop);
      Run(PcbFiles{.dat = full.dat->substr(0, size * 4)}, drop);
    }
  }
}

TEST_F(DamagedFilesTest, RandomBytesNeverCrash) {
  // The fixed seed gives the same bytes in every run, so a failing round can be repeated.
  std::mt19937 random(1993);
  auto damaged = [&](std::string bytes) {
    // With no bytes the remainder below would divide by zero.
    if (bytes.empty()) return bytes;
    for (int i = 0; i < 12; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
    return bytes;
  };
  auto noise = [&](size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  };
  for (int round = 0; round < 150; ++round) {
    PcbFiles files;
    files.pcbSys = damaged(*files.pcbSys);
    files.users = damaged(*files.users);
    // Noise is 0 to 399 bytes long, so it can be empty or too short for a record. The steps of 3,
    // 5 and 2 share no factor, so both formats meet each mix of noise and damage within 30 rounds.
    files.usersSys = round % 3 == 0 ? noise(random() % 400) : damaged(*files.usersSys);
    if (round % 5 == 0) files.dat = noise(random() % 2000);
    Run(files, round % 2 == 0 ? "PCBOARD.SYS" : "USERS.SYS");
  }
}

}  // namespace
