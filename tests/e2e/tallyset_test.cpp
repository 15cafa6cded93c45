// The real tallyset, driven by scripted answers on a pipe in a scratch door directory:
// its screens and files byte-exact, its words for scripts, and the door and tallyset
// working on one directory, a reset landing while twenty nodes vote.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tallymo_version.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tallyset_run.h"

namespace {

namespace fs = std::filesystem;

// Tests compare whole transcripts with these helpers, so a blank, a capital or a newline changed
// in tallyset's wording must be changed here too. The text ends at the prompt with no newline,
// because the answer follows on the same line.
const std::string kMainMenu =
    "MAIN MENU:\n\n1.] Reset the door.\n2.] Setup your SYSOP.CFG file.\n"
    "3.] Setup your TALLYMO.CFG file.\n4.] Turn Local Display ON or OFF during play.\n"
    "5.] QUIT.\n\nEnter your selection---> ";

// The main menu and the selection typed at it.
std::string Menu(const std::string& answer) {
  // A pipe echoes nothing, so the answer and its newline in the captured output are written by
  // tallyset itself.
  return kMainMenu + answer + "\n";
}

// Cuts first and pads second, so the result is 40 characters for any input: a 45-character text
// loses its last 5, and an empty one becomes 40 blanks.
std::string Pad40(const std::string& text) {
  std::string field = text.substr(0, 40);
  field.resize(40, ' ');
  return field;
}

// The picture-list editor's screen for these entries ("" for the unused ones) and the
// item typed at it.
std::string PictureScreen(const std::string& count,
                          const std::vector<std::pair<std::string, std::string>>& entries,
                          const std::string& answer) {
  // The count goes in exactly as given, so callers pass " 3 " with its blanks.
  std::string screen = " 1.] Total Screens: " + count + "\n";
  for (int n = 1; n <= 10; ++n) {
    // The editor has ten slots however few entries the caller lists; a slot past the end gets an
    // empty pair, which prints as 40 blanks, the two separating blanks and no file name.
    auto entry = n <= static_cast<int>(entries.size()) ? entries[n - 1]
                                                       : std::pair<std::string, std::string>();
    // Item 1 is the total, so screen n is item n + 1: typing 2 edits screen 1. Items below 10 get
    // a leading blank to line up, so screen 8 is " 9.]" and screen 9 is "10.]".
    std::string item = std::to_string(n + 1);
    screen += (n + 1 < 10 ? " " : "") + item + ".] Screen " + std::to_string(n) + ": " +
              Pad40(entry.first) + "  " + entry.second + "\n";
  }
  return screen + "12.] Quit and Save\n13.] Quit and NO Save\n\nWhat number item to change ---> " +
         answer + "\n";
}

// These must match the sysop.cfg a fresh scratch directory starts with. Tests copy the list and
// edit the copy to follow what the editor should show next.
const std::vector<std::pair<std::string, std::string>> kShippedPictures = {
    {"Mountain lake at dawn", "landscap.rip"},
    {"Tall ship under full sail", "ship.rip"},
    {"Sunflower by the garden fence", "flower.rip"},
};

// The description is the answer as typed, not as stored: blanks around it and characters past 40
// still appear here, while the next picture screen shows the trimmed or cut text.
std::string DescriptionPrompts(const std::string& description, const std::string& fileName) {
  return "Enter the new description (40 characters max):\n"
         "  .........1.........2.........3.........4\n: " +
         description + "\n\nEnter the DOS filename of the screen: " + fileName + "\n";
}

// Reads lines[0] to lines[3] unchecked, so callers must pass at least the four values in the order
// of tallymo.cfg. Further lines of that file are not on the screen.
std::string ConfigScreen(const std::vector<std::string>& lines, const std::string& answer) {
  return "1.] PATH/CALLER info file: " + lines[0] + "\n2.]              BBS Name: " + lines[1] +
         "\n3.]      Sysop First Name: " + lines[2] + "\n4.]       Sysop Last Name: " + lines[3] +
         "\n5.] Quit and Save\n6.] Quit and NO Save\n\nWhat number to change ---> " + answer + "\n";
}

// The final newline is the echo of the empty answer to [ENTER], so a script needs a blank line
// after its 4 to match this text.
std::string Toggled(const char* state) {
  return std::string("Local display now toggled ") + state +
         " when a remote user enters\nthe door!.\n\nPress [ENTER]\n";
}

// Uses local time, as the dates it is compared with do. The result has to fit in 31 characters;
// the "%m-%d-%Y" used here takes 10.
std::string Today(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Gives paths relative to the door directory, ready for dir.Read. A missing history folder means
// no reset has happened and gives an empty list; iterating over it would throw instead. Directory
// order is unspecified, so the names are sorted, which puts their timestamps oldest first.
std::vector<std::string> HistoryFolders(const DoorDirectory& dir) {
  std::vector<std::string> folders;
  if (!fs::exists(dir.PathOf("history"))) return folders;
  for (const auto& entry : fs::directory_iterator(dir.PathOf("history"))) {
    folders.push_back("history/" + entry.path().filename().string());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

class TallysetTest : public E2eTest {
 protected:
  // Starts a new process per call, so whatever carries over between two runs in a test went
  // through the files. Without words tallyset shows its menu and reads the input as answers.
  TallysetRun Run(const std::string& input, const std::vector<std::string>& words = {}) {
    return RunTallyset(dir.Path(), words, input);
  }
};

// Two kinds of wrong answer are told apart. The numbers 7, 0 and 1.5 match no item, and the whole
// menu comes back; 1.5 is not rounded to an item. "x" and "1,2" are not one number, so they get
// "Redo from start" and just the prompt line again.
TEST_F(TallysetTest, SelectionsOutsideTheMenuShowItAgain) {
  TallysetRun run = Run("7\n0\n1.5\nx\n1,2\n5\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, Menu("7") + Menu("0") + Menu("1.5") + kMainMenu +
                         "x\nRedo from start\nEnter your selection---> 1,2\nRedo from start\n"
                         "Enter your selection---> 5\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(TallysetTest, ResetStartsANewRoundAndKeepsTheOldOne) {
  dir.Write("votes.dat", CrLfText({"3", "1", "2", "0", "0", "0", "0", "0", "0", "0"}));
  dir.Write("voters.dat", CrLfText({"NOBODY", "ANN", "BOB"}));
  dir.Write("tallymo.log", CrLfText({"LOG reset on 01-01-2024"}));
  // Taken before the run so that a reset crossing midnight still passes: the log may carry this
  // date or the one read after the run.
  std::string dayBefore = Today("%m-%d-%Y");
  // The blank line answers "Press [ENTER]"; without it the 5 would be used up there and the menu
  // would meet the end of input.
  TallysetRun run = Run("1\n\n5\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, Menu("1") + "Door Reset -- Press [ENTER]\n" + Menu("5"));
  EXPECT_EQ(dir.Read("votes.dat"), CrLfText(std::vector<std::string>(10, "0")));
  EXPECT_EQ(dir.Read("voters.dat"), "NOBODY\r\n");
  std::string log = dir.Read("tallymo.log");
  EXPECT_TRUE(log == "LOG reset on " + dayBefore + "\r\n" ||
              log == "LOG reset on " + Today("%m-%d-%Y") + "\r\n")
      << log;
  std::vector<std::string> history = HistoryFolders(dir);
  ASSERT_EQ(history.size(), 1u);
  // Compares just the length, 25 characters, since the second at which the reset ran cannot be
  // known here.
  EXPECT_EQ(history[0].size(), std::string("history/yyyy-mm-dd-hhmmss").size()) << history[0];
  EXPECT_EQ(dir.Read(history[0] + "/votes.dat"),
            CrLfText({"3", "1", "2", "0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(dir.Read(history[0] + "/voters.dat"), CrLfText({"NOBODY", "ANN", "BOB"}));
  EXPECT_EQ(dir.Read(history[0] + "/tallymo.log"), CrLfText({"LOG reset on 01-01-2024"}));
}

TEST_F(TallysetTest, DescriptionsAreCutOrPaddedToFortyAndSaved) {
  const std::string longText = "Harbour lights gleaming on the calm high tide";  // 45
  auto edited = kShippedPictures;
  // Item 2 is screen 1 and item 3 is screen 2. The second description has blanks at both ends to
  // show that it is trimmed before it is stored.
  TallysetRun run = Run("2\n2\n" + longText + "\nship.rip\n3\n  Short one  \nflower.rip\n12\n5\n");
  EXPECT_EQ(run.exitCode, 0);
  std::string expected =
      Menu("2") + PictureScreen(" 3 ", edited, "2") + DescriptionPrompts(longText, "ship.rip");
  // The 45 characters lose " tide"; what remains is exactly 40 long, so it needs no padding in the
  // file either.
  edited[0] = {"Harbour lights gleaming on the calm high", "ship.rip"};
  expected += PictureScreen(" 3 ", edited, "3") + DescriptionPrompts("  Short one  ", "flower.rip");
  edited[1] = {"Short one", "flower.rip"};
  expected += PictureScreen(" 3 ", edited, "12") + Menu("5");
  EXPECT_EQ(run.out, expected);
  // The saved file has 21 lines: the count, ten descriptions, then ten file names. Used
  // descriptions and unused ones alike are padded to 40, but file names are written bare, so an
  // unused name is an empty line.
  std::vector<std::string> cfg = {"3", "Harbour lights gleaming on the calm high",
                                  Pad40("Short one"), Pad40("Sunflower by the garden fence")};
  for (int n = 4; n <= 10; ++n) cfg.push_back(Pad40(""));
  // flower.rip appears twice because screen 2 was given the file that screen 3 already uses, and
  // the editor accepts that.
  for (const char* name : {"ship.rip", "flower.rip", "flower.rip"}) cfg.push_back(name);
  for (int n = 4; n <= 10; ++n) cfg.push_back("");
  EXPECT_EQ(dir.Read("sysop.cfg"), CrLfText(cfg));
}

TEST_F(TallysetTest, PictureNotFoundBlanksItsEntry) {
  // The blank line after noship.rip answers "PRESS [ENTER]", and 13 then leaves without saving.
  TallysetRun run = Run("2\n3\nA new ship\nnoship.rip\n\n13\n5\n");
  auto edited = kShippedPictures;
  std::string expected = Menu("2") + PictureScreen(" 3 ", edited, "3") +
                         DescriptionPrompts("A new ship", "noship.rip") +
                         "FILE NOT FOUND!!!\nPRESS [ENTER]\n";
  // A name that is not found clears the description as well as the file name; the old entry does
  // not come back, and the total stays at 3.
  edited[1] = {"", ""};
  EXPECT_EQ(run.out, expected + PictureScreen(" 3 ", edited, "13") + Menu("5"));
}

TEST_F(TallysetTest, NoSaveItemsLeaveTheFilesAsTheyWere) {
  std::string sysopCfg = dir.Read("sysop.cfg"), tallymoCfg = dir.Read("tallymo.cfg");
  // Edits in both editors are dropped: a new total and a new first picture left with 13, then a
  // new BBS name and drop file path left with 6.
  TallysetRun run =
      Run("2\n1\n7\n2\nChanged\nship.rip\n13\n3\n2\nOther BBS\n1\n/x/DOOR.SYS\n6\n5\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir.Read("sysop.cfg"), sysopCfg);
  EXPECT_EQ(dir.Read("tallymo.cfg"), tallymoCfg);
  std::vector<std::string> shipped = {"/bbs/node1/DOOR.SYS", "Harbour Light BBS", "Dana", "Reyes"};
  std::string expectedEnd = ConfigScreen(shipped, "2") + "BBS Name: Other BBS\n";
  // The list follows the edits, since the configuration screen shows a change at once even though
  // it is not saved in the end.
  shipped[1] = "Other BBS";
  expectedEnd += ConfigScreen(shipped, "1") + "PATH/FILENAME of caller drop file: /x/DOOR.SYS\n";
  shipped[0] = "/x/DOOR.SYS";
  expectedEnd += ConfigScreen(shipped, "6") + Menu("5");
  // Just the configuration part at the end of the output is compared. This check must stop the
  // test first, because the subtraction below is unsigned and would wrap on a shorter output,
  // making substr throw.
  ASSERT_GE(run.out.size(), expectedEnd.size());
  EXPECT_EQ(run.out.substr(run.out.size() - expectedEnd.size()), expectedEnd);
}

TEST_F(TallysetTest, QuotedAnswersKeepTheirCommas) {
  dir.Write("tallymo.cfg",
            CrLfText({"/bbs/GTUSER.BBS", "Harbour Light BBS", "Dana", "Reyes", "2", "7"}));
  // An unquoted comma separates two answers where one is wanted, so the prompt is repeated. In
  // quotes the same text is one answer, and the quotes themselves are not stored.
  TallysetRun run = Run("3\n2\nLights, Camera\n\"Lights, Camera\"\n5\n5\n");
  std::vector<std::string> lines = {"/bbs/GTUSER.BBS", "Harbour Light BBS", "Dana", "Reyes"};
  std::string expected = Menu("3") + ConfigScreen(lines, "2") +
                         "BBS Name: Lights, Camera\nRedo from start\n"
                         "BBS Name: \"Lights, Camera\"\n";
  lines[1] = "Lights, Camera";
  EXPECT_EQ(run.out, expected + ConfigScreen(lines, "5") + Menu("5"));
  EXPECT_EQ(dir.Read("tallymo.cfg"),
            CrLfText({"/bbs/GTUSER.BBS", "Lights, Camera", "Dana", "Reyes", "2", "7"}));
}

TEST_F(TallysetTest, ToggleTwiceGivesTheFirstValueBack) {
  // The file holds -1 for ON and 0 for OFF. Starting from -1 is asserted because the OFF and ON
  // messages expected below depend on it.
  std::string first = dir.Read("ldisplay.dat");
  ASSERT_EQ(first, "-1\r\n");
  TallysetRun run = Run("4\n\n5\n");
  EXPECT_EQ(run.out, Menu("4") + Toggled("OFF") + Menu("5"));
  EXPECT_EQ(dir.Read("ldisplay.dat"), "0\r\n");
  run = Run("4\n\n5\n");
  EXPECT_EQ(run.out, Menu("4") + Toggled("ON") + Menu("5"));
  EXPECT_EQ(dir.Read("ldisplay.dat"), first);
}

// The script is the whole input, so the pipe ends just when tallyset waits at lastPrompt. A new
// prompt in tallyset needs a new row in the table.
struct EndCase {
  const char* script;
  const char* lastPrompt;
};

const EndCase kEnds[] = {
    {"", "Enter your selection---> "},
    {"x\n", "Enter your selection---> "},
    {"1\n", "Door Reset -- Press [ENTER]"},
    {"2\n", "What number item to change ---> "},
    {"2\n1\n", "Enter the total number of screens: "},
    {"2\n2\n", ": "},
    {"2\n2\nNew\n", "Enter the DOS filename of the screen: "},
    {"2\n2\nNew\nnope.rip\n", "PRESS [ENTER]"},
    {"2\n2\nNew\nship.rip\n", "What number item to change ---> "},
    {"3\n", "What number to change ---> "},
    {"3\n2\n", "BBS Name: "},
    {"3\n2\nNew BBS\n", "What number to change ---> "},
    {"4\n", "Press [ENTER]"},
};

TEST_F(TallysetTest, EndOfInputAtEveryPromptQuitsDroppingUnsavedEdits) {
  std::string sysopCfg = dir.Read("sysop.cfg"), tallymoCfg = dir.Read("tallymo.cfg");
  for (const EndCase& end : kEnds) {
    // The cases run one after another in the same directory, so an edit wrongly saved by one would
    // also show in those after it.
    TallysetRun run = Run(end.script);
    // At the end of input tallyset closes the open prompt line with a newline, which the table
    // leaves out.
    std::string tail = std::string(end.lastPrompt) + "\n";
    EXPECT_EQ(run.exitCode, 0) << Printable(end.script);
    // The size is tested first so that the subtraction cannot wrap when the output is shorter than
    // the tail.
    EXPECT_TRUE(run.out.size() >= tail.size() &&
                run.out.substr(run.out.size() - tail.size()) == tail)
        << Printable(end.script) << ": " << Printable(run.out);
    EXPECT_EQ(dir.Read("sysop.cfg"), sysopCfg) << Printable(end.script);
    EXPECT_EQ(dir.Read("tallymo.cfg"), tallymoCfg) << Printable(end.script);
  }
}

// A number from /proc/<pid>/<file>: the value after `key`, -1 when it is not there.
long ProcValue(pid_t pid, const std::string& file, const std::string& key) {
  // If the process is gone the file does not open, the loop reads nothing and the result is -1 as
  // well.
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 matches at the start of the line only. stol skips the blanks after the
    // key and stops at a unit, so "VmHWM:    1234 kB" gives 1234.
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// Input that is one endless line: tallyset keeps only the line's first bytes.
TEST_F(TallysetTest, EndlessAnswerLineFromDevZeroStaysSmall) {
  // RunProgram writes a finite input to a pipe, so this test spawns tallyset itself with the
  // endless /dev/zero as input. Output goes to /dev/null, where nothing can fill up and block it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/zero", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  std::string binary = TALLYSET_BINARY;
  char* argv[] = {binary.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  constexpr long kRead = 32L << 20;  // many thousand times the line bound
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // rchar counts the bytes the process has obtained from reads. Waiting for that count instead of
  // a fixed time proves that 32 MiB really went through, on a slow machine too; the 60 seconds
  // bound the wait if reading stops.
  while (ProcValue(pid, "io", "rchar: ") < kRead && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  long readBytes = ProcValue(pid, "io", "rchar: ");
  // Both figures are read while the process lives, because its /proc entry goes away once it is
  // killed and reaped. VmHWM is the peak resident size, so memory released earlier still counts.
  long peakKb = ProcValue(pid, "status", "VmHWM:");
  // The input has no end, so tallyset would not stop by itself. It is killed before the assertion
  // below, which would otherwise leave it running when it fails.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_GE(readBytes, kRead) << "tallyset stopped reading";
  // VmHWM is in units of 1024 bytes. Having read at least 32 MiB with a peak below that, tallyset
  // cannot be holding the whole line.
  EXPECT_LT(peakKb * 1024, kRead) << "the endless line was kept in memory";
}

TEST_F(TallysetTest, MissingFileEndsWithItsNameAndRemedy) {
  dir.Remove("tallymo.cfg");
  // The 5 is not reached: the missing file ends the run with status 1 instead of returning to the
  // menu.
  TallysetRun run = Run("3\n5\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, Menu("3"));
  EXPECT_EQ(run.err, "tallyset: tallymo.cfg (the door configuration) was not found in " +
                         dir.Path() +
                         ". Copy the sample tallymo.cfg from the door directory template "
                         "(/usr/share/tallymo/door/ of the package, <prefix>/share/tallymo/door/ "
                         "of a CMake install, door/ of the source tree), or create it with 4 "
                         "lines: the drop file's path, the BBS name, the sysop's first name and "
                         "last name.\n");
  EXPECT_FALSE(dir.Exists("tallymo.cfg"));
}

TEST_F(TallysetTest, TerminalGetsScreenClearsAndItsColoursBack) {
  DoorLaunch launch;
  launch.binary = TALLYSET_BINARY;
  launch.workDir = dir.Path();
  launch.link = CallerLink::kSysopTerminal;
  DoorProcess tallyset(launch);
  // The clear and home sequences come only on a terminal; the piped runs in this file compare
  // their output without them.
  ASSERT_TRUE(tallyset.WaitFor("\x1b[2J\x1b[HMAIN MENU:\r\n", 10)) << Printable(tallyset.Unread());
  ASSERT_TRUE(tallyset.WaitFor("Enter your selection---> ", 10));
  tallyset.Send("5\r");
  EXPECT_EQ(tallyset.WaitExit(10), 0);
  // This is everything after the prompt: the typed 5 once, not doubled by a second echo, and the
  // reset of the colours as the last bytes.
  EXPECT_EQ(std::string(tallyset.Unread()), "5\r\n\x1b[0m");
}

TEST_F(TallysetTest, ResultsAsTextAndAsAnAnsiBulletin) {
  // The 9 belongs to picture 10, but sysop.cfg lists three pictures, so it must not count: the
  // total is 1 + 3 = 4, giving 75.0% and 25.0%.
  dir.Write("votes.dat", CrLfText({"1", "3", "0", "0", "0", "0", "0", "0", "0", "9"}));
  dir.Write("voters.dat", CrLfText({"NOBODY", "ANN", "BOB", "CY", "DEE"}));
  TallysetRun run = Run("", {"--results"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Pictures are ranked by votes, not in file order. The bars fit a width of 18 rounded half up:
  // 75% is 13.5, drawn as 14, and 25% is 4.5, drawn as 5. The voter count leaves out NOBODY.
  EXPECT_EQ(run.out, " 1. " + Pad40("Tall ship under full sail") + "      3   75.0%  " +
                         std::string(14, '#') + "\n 2. " + Pad40("Mountain lake at dawn") +
                         "      1   25.0%  #####\n 3. " + Pad40("Sunflower by the garden fence") +
                         "      0    0.0%  \n\nVoters: 4\n");
  TallysetRun ansi = Run("", {"--results=ansi"});
  EXPECT_EQ(ansi.exitCode, 0);
  // Headed with the template's BBS name and today (mm-dd-yyyy, 10 characters).
  std::string head =
      "\x1b[0m\x1b[2J\x1b[H\x1b[1;33mHarbour Light BBS\x1b[0m\r\n\x1b[0;37mPicture poll, ";
  ASSERT_EQ(ansi.out.rfind(head, 0), 0u) << Printable(ansi.out);
  std::string next = ": 4 voters\x1b[0m\r\n\r\n\x1b[1;37m 1. \x1b[0;36mTall ship under full sail";
  // Skips the 10 characters of the date instead of comparing them, so a run over midnight cannot
  // fail.
  EXPECT_EQ(ansi.out.substr(head.size() + 10, next.size()), next);
  // In the PC character set 0xDB is a full block and 0xB0 a light shade: 14 filled cells and 4
  // empty ones make up the 18.
  EXPECT_NE(ansi.out.find(std::string(14, '\xDB') + "\x1b[0;32m" + std::string(4, '\xB0')),
            std::string::npos);
  dir.Remove("votes.dat");
  EXPECT_EQ(Run("", {"--results"}).exitCode, 1);
}

TEST_F(TallysetTest, CheckPassesAWellDirectoryAndFailsABrokenOne) {
  dir.Write("tallymo.cfg", CrLfText({dir.PathOf("DOOR.SYS"), "BBS", "Sam", "Sysop"}));
  TallysetRun run = Run("", {"--check"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "No problems found.\n");
  dir.Remove("vote7.rip");
  // The exit status carries the verdict for scripts: 0 with no problem, 1 with one or more.
  run = Run("", {"--check"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "Problem: vote7.rip (a screen of the door) is missing.\n"
            "    Fix: copy vote7.rip from the door directory template (/usr/share/tallymo/door/ "
            "of the package, <prefix>/share/tallymo/door/ of a CMake install, door/ of the "
            "source tree).\n1 problem found.\n");
}

// A BBS whose door line is "tallymo tallymo.cfg -N%n": line 1 names every node's drop file.
TEST_F(TallysetTest, CheckFollowsANodePatternAndTheDoorsWords) {
  // %NODE% stands for the node number, so one line covers the drop files of several nodes.
  std::string pattern = dir.PathOf("bbs/node%NODE%/PCBOARD.SYS");
  dir.Write("tallymo.cfg", CrLfText({pattern, "BBS", "Sam", "Sysop"}));
  TallysetRun run = Run("", {"--check"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("Problem: no node folder matches the drop file's pattern " + pattern +
                         " (tallymo.cfg line 1).\n"),
            std::string::npos)
      << run.out;
  // Node 1 gets a complete pair of files and node 2 half of one, so exactly one problem is due.
  // The contents are a mere "x": here the check depends on which files are present.
  fs::create_directories(dir.PathOf("bbs/node1"));
  fs::create_directories(dir.PathOf("bbs/node2"));
  dir.Write("bbs/node1/PCBOARD.SYS", "x");
  dir.Write("bbs/node1/USERS.SYS", "x");
  dir.Write("bbs/node2/PCBOARD.SYS", "x");  // written alone, as WWIV does
  run = Run("", {"--check"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Problem: PCBOARD.DAT (and USERS.SYS) beside the drop file PCBOARD.SYS in " +
                         dir.PathOf("bbs/node2") +
                         " is missing.\n    Fix: the door reads PCBOARD.SYS with PCBOARD.DAT and "
                         "the user file it names, or with USERS.SYS: have the BBS write it there, "
                         "or pick another drop file in its set-up (tallymo.cfg line 1).\n"
                         "1 problem found.\n");
  // With -N1 the pattern means node 1 alone, so node 2's missing file no longer counts.
  EXPECT_EQ(Run("", {"--check", "-N1"}).exitCode, 0);
  dir.Write("tallymo.cfg", CrLfText({"", "BBS", "Sam", "Sysop"}));
  run = Run("", {"--check", "-D" + dir.PathOf("bbs/node%NODE%/PCBOARD.SYS"), "-N1"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "Note: tallymo.cfg line 1 names no drop file; it is not used, as -D names the drop "
            "file.\nNo problems found.\n");
}

TEST_F(TallysetTest, ResetWordForScheduledJobs) {
  dir.Write("voters.dat", CrLfText({"NOBODY", "ANN"}));
  TallysetRun run = Run("", {"--reset"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> history = HistoryFolders(dir);
  ASSERT_EQ(history.size(), 1u);
  // The message names the folder relative to the door directory, so a job can find the round it
  // ended.
  EXPECT_EQ(run.out, "The poll was reset; the round it ended is kept in " + history[0] + ".\n");
  EXPECT_EQ(dir.Read("voters.dat"), "NOBODY\r\n");

  dir.Remove("tallymo.log");
  // A directory under the log's name cannot be read as a file, whichever user runs the test. The
  // reset must refuse, with the reason on standard error and nothing on standard output.
  fs::create_directory(dir.PathOf("tallymo.log"));
  run = Run("", {"--reset"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tallyset: the poll was not reset: tallymo.log is not a regular file that can be "
            "read; nothing was reset.\n");
}

// A scheduled job started in the wrong folder must not start a poll there.
TEST_F(TallysetTest, ResetWordOutsideADoorDirectoryFailsAndWritesNothing) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/tallyset-wrongdir-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string elsewhere = pattern;
  TallysetRun run = RunTallyset(elsewhere, {"--reset"}, "");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tallyset: not a door directory: no sysop.cfg / votes.dat here\n");
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // Either file makes it a door directory: the reset writes the rest of the round.
  std::ofstream(elsewhere + "/VOTES.DAT") << "1\r\n";
  // The file was made in capitals, so it is found whatever its case, and its single line is enough
  // for the reset to go ahead.
  run = RunTallyset(elsewhere, {"--reset"}, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  fs::remove_all(elsewhere);
}

TEST_F(TallysetTest, HelpVersionAndUnknownWords) {
  TallysetRun help = Run("", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: tallyset [--results[=ansi|=html] | --check [-D<path>] [-N<n>] "
                           "| --reset |\n                 --version | --help]\n",
                           0),
            0u);
  EXPECT_NE(help.out.find("\n  --version        prints the version\n"), std::string::npos);
  TallysetRun version = Run("", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "tallyset " + std::string(kTallymoVersion) + "\n");
  // The 5 on the input is there to show that a wrong word does not fall through to the menu.
  // Status 2 marks a wrong command line, 1 a failure in the work itself.
  TallysetRun unknown = Run("5\n", {"--frobnicate"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err.rfind("tallyset: unknown words on the command line\nUsage:", 0), 0u);
  EXPECT_EQ(Run("", {"--check", "-X1"}).exitCode, 2) << "only the door's -D and -N";
}

TEST_F(TallysetTest, AfterAResetTheDoorShowsZeroCountsAndNobodyHasVoted) {
  dir.Write("votes.dat", CrLfText({"5", "2", "7", "0", "0", "0", "0", "0", "0", "0"}));
  ASSERT_EQ(Run("", {"--reset"}).exitCode, 0);
  // A fresh voters.dat holds the single line NOBODY, and callers are matched in capitals, so this
  // caller counts as having voted already. V must then lead to the already-voted screen, with the
  // counts still zero and no second NOBODY line.
  caller.name = "Nobody";
  auto door = Start();
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  door->Send("C");
  ASSERT_EQ(Expect(*door, "title", files.Wire("vote1.rip")), "");
  door->Send(" ");
  ASSERT_EQ(ExpectMenu(*door, files, {0, 0, 0}), "");
  door->Send("V");
  ASSERT_EQ(Expect(*door, "already-voted screen", files.Wire("vote6.rip")), "");
  door->Send(" ");
  ASSERT_EQ(ExpectMenu(*door, files, {0, 0, 0}), "");
  door->Send("Q");
  EXPECT_EQ(door->WaitExit(10), 0);
  EXPECT_EQ(dir.Read("voters.dat"), "NOBODY\r\n");
}

// One round's files: whole (every line CR LF ended), its votes and its voters.
struct Round {
  // One count per picture in file order. The test adds these up by index, so there must be ten.
  std::vector<int> tallies;
  std::vector<std::string> voters;  // other than NOBODY
  std::string problem;
};

// The folder is put straight before the file names: it must be empty for the open round or end
// with a slash for a kept one.
Round ReadRound(const DoorDirectory& dir, const std::string& folder) {
  Round round;
  bool crlf = false;
  std::string votes = dir.Read(folder + "votes.dat");
  std::vector<std::string> lines = SplitLines(votes, &crlf);
  if (lines.size() != 10 || !crlf) round.problem = folder + "votes.dat: " + Printable(votes);
  round.tallies = Tallies(votes);
  std::string voters = dir.Read(folder + "voters.dat");
  // This call sets crlf anew for voters.dat; the verdict on votes.dat has been used by then.
  // NOBODY is skipped because a reset writes it without a vote behind it.
  for (const std::string& name : SplitLines(voters, &crlf)) {
    if (name != "NOBODY") round.voters.push_back(name);
  }
  if (!crlf) round.problem = folder + "voters.dat: " + Printable(voters);
  return round;
}

TEST_F(TallysetTest, ResetsWhileTwentyNodesVoteCountEachVoteInExactlyOneRound) {
  std::vector<int> before = Tallies(dir.Read("votes.dat"));
  // Starting from zero means that any vote found later was cast by the crowd.
  ASSERT_EQ(before, std::vector<int>(10, 0));
  std::atomic<bool> voting{true};
  std::atomic<int> resets{0}, failedResets{0};
  // Three sysops resetting over and over, so resets meet votes and each other.
  std::vector<std::thread> sysops;
  for (int i = 0; i < 3; ++i) {
    sysops.emplace_back([&] {
      while (voting) {
        TallysetRun run = RunTallyset(dir.Path(), {"--reset"}, "");
        (run.exitCode == 0 ? resets : failedResets)++;
      }
    });
  }
  VoteCrowd crowd(TALLYMO_BINARY, dir, files, 20);
  std::vector<std::string> failures = crowd.Run();
  // The sysops run until the last voter is done. Each then finishes the reset it is in, and the
  // joins must come before the files are read, or a reset could still be moving them.
  voting = false;
  for (std::thread& sysop : sysops) sysop.join();
  // failures[0] is evaluated only when the expectation fails, that is, when the list has an entry.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures[0];
  EXPECT_GT(resets, 1);
  EXPECT_EQ(failedResets, 0);

  std::vector<std::string> folders = HistoryFolders(dir);
  folders.push_back("");  // the round still open
  std::vector<int> sum(10, 0);
  std::multiset<std::string> voted;
  for (const std::string& folder : folders) {
    Round round = ReadRound(dir, folder.empty() ? "" : folder + "/");
    EXPECT_EQ(round.problem, "");
    int votes = 0;
    for (int n = 0; n < 10; ++n) {
      sum[n] += round.tallies[n];
      votes += round.tallies[n];
    }
    // Never half a vote: each name on a round's list has its vote in that round's tallies.
    EXPECT_EQ(votes, static_cast<int>(round.voters.size())) << "round " << folder;
    voted.insert(round.voters.begin(), round.voters.end());
  }
  EXPECT_EQ(sum, crowd.ExpectedTallies(before));
  // The multiset keeps duplicates, so a caller listed in two rounds counts 2 and a lost one 0. The
  // size of 20 then rules out names from outside the crowd.
  for (const std::string& name : crowd.Names()) EXPECT_EQ(voted.count(name), 1u) << name;
  EXPECT_EQ(voted.size(), 20u);
}

}  // namespace
