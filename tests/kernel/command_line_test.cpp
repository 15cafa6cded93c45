/*
 * Feeds lists of command line words to the kernel and checks which settings come out. Each table
 * row becomes one test: SetCommandLine stores the words, then ApplyCommandLineOptions turns them
 * into fields of the shared kernel object, so the calls must keep that order. A separate test
 * stops after the first call and checks the stored words alone.
 */
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "tests/support/door_test.h"

namespace {

struct CommandCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::vector<std::string> words;
  const char* irqEnv;  // nullptr: IRQ unset
  // The first word exactly as typed, even when that word is LOCAL; empty when there are no words.
  std::string configPath;
  bool local;
  int fossilMode;
  int comIrq;
  // Rows that stop after comIrq expect a serial link. -RAW alone leaves it serial too; it takes
  // effect beside a socket word, as in "-h5 -RAW".
  LinkKind link = LinkKind::kSerial;
  // The number after -H, so "-H7" gives 7; it stays -1 for serial, stdio and malformed words such
  // as "-Hx".
  int descriptor = -1;
};

// Values follow the field order of CommandCase, so a field added in the middle shifts every row.
const CommandCase kCases[] = {
    {"LowerCaseFossil",
     {"c:\\doors\\tallymo.cfg", "/fd"},
     nullptr,
     "c:\\doors\\tallymo.cfg",
     false,
     1,
     0},
    {"Interrupt5",
     {"C:\\DOORS\\TALLYMO.CFG", "/5"},
     nullptr,
     "C:\\DOORS\\TALLYMO.CFG",
     false,
     0,
     5},
    {"Interrupt12", {"tallymo.cfg", "/12"}, nullptr, "tallymo.cfg", false, 0, 12},
    {"FossilReadsNoInterrupt",
     {"C:\\DOORS\\TALLYMO.CFG", "/FD"},
     nullptr,
     "C:\\DOORS\\TALLYMO.CFG",
     false,
     1,
     0},
    {"InterruptFromEnvironment",
     {"C:\\DOORS\\TALLYMO.CFG", "*%IRQ%"},
     "7",
     "C:\\DOORS\\TALLYMO.CFG",
     false,
     0,
     7},
    {"IrqTokenUnsetIsZero", {"tallymo.cfg", "*%irq%"}, nullptr, "tallymo.cfg", false, 0, 0},
    {"StarAloneReadsItself", {"tallymo.cfg", "*"}, nullptr, "tallymo.cfg", false, 0, 0},
    // A path holding LOCAL or /FD is only a path.
    {"LocalInsidePathIsNotLocal",
     {"C:\\LOCALBBS\\TALLYMO.CFG"},
     nullptr,
     "C:\\LOCALBBS\\TALLYMO.CFG",
     false,
     0,
     0},
    {"UnixPathIsNoOption",
     {"/usr/local/FD/tallymo.cfg"},
     "9",
     "/usr/local/FD/tallymo.cfg",
     false,
     0,
     0},
    {"LocalAlone", {"LOCAL"}, nullptr, "LOCAL", true, 0, 0},
    {"LocalAfterPath", {"/doors/tallymo.cfg", "local"}, nullptr, "/doors/tallymo.cfg", true, 0, 0},
    {"NoWords", {}, nullptr, "", false, 0, 0},
    {"Socket",
     {"tallymo.cfg", "-H5"},
     nullptr,
     "tallymo.cfg",
     false,
     0,
     0,
     LinkKind::kTelnetSocket,
     5},
    {"RawSocket",
     {"tallymo.cfg", "-h5", "-RAW"},
     nullptr,
     "tallymo.cfg",
     false,
     0,
     0,
     LinkKind::kRawSocket,
     5},
    {"Stdio", {"tallymo.cfg", "-stdio"}, nullptr, "tallymo.cfg", false, 0, 0, LinkKind::kStdio},
    {"RawAloneIsSerial", {"tallymo.cfg", "-RAW"}, nullptr, "tallymo.cfg", false, 0, 0},
    {"BadSocketWordIgnored", {"tallymo.cfg", "-Hx", "-H"}, nullptr, "tallymo.cfg", false, 0, 0},
    // "-H" is never a "/" item, and the old items still work beside it.
    {"SocketWithFossil",
     {"tallymo.cfg", "-H7", "/FD"},
     nullptr,
     "tallymo.cfg",
     false,
     1,
     0,
     LinkKind::kTelnetSocket,
     7},
};

class CommandLineTest : public DoorTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLineTest, ReadsItems) {
  const CommandCase& c = GetParam();
  // Set before the words are handled, so that "*%IRQ%" can find it: "7" gives comIrq 7.
  if (c.irqEnv) fake.SetEnv("IRQ", c.irqEnv);
  SetCommandLine(c.words);
  ApplyCommandLineOptions();
  EXPECT_EQ(kernel.configPath, c.configPath);
  EXPECT_EQ(kernel.localCommand, c.local);
  EXPECT_EQ(kernel.fossilMode, c.fossilMode);
  EXPECT_EQ(kernel.comIrq, c.comIrq);
  EXPECT_EQ(kernel.linkChoice.kind, c.link);
  EXPECT_EQ(kernel.linkChoice.descriptor, c.descriptor);
}

INSTANTIATE_TEST_SUITE_P(Items, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CommandWordsTest : public DoorTest {};

// Options are not applied here, so "/fd" must still be in the joined text, in lower case.
TEST_F(CommandWordsTest, KeepsWordsJoinedInOwnCase) {
  SetCommandLine({"/doors/Tallymo.cfg", "/fd", "-H3"});
  EXPECT_EQ(kernel.commandLine, "/doors/Tallymo.cfg /fd -H3");
  EXPECT_EQ(kernel.commandWords.size(), 3u);
}

}  // namespace
