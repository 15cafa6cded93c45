// The real door started from each drop-file format a BBS writes: the caller answers the
// first question with Q, and the BBS gets its file back (or untouched, for the formats
// that are only read). DOOR32.SYS names the caller's socket itself.
#include <ctime>

#include "tests/e2e/e2e_fixture.h"

namespace {

// A line of the expected file: as given, or "#n" for the minutes left (n, or n - 1 when
// a minute turned during the run) after what stands before the "#", or "*" for a value
// that depends on the clock.
struct FormatRun {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ from the other runs' names.
  const char* name;
  // Also the name the file gets in the door directory; the test compares it with "DOOR32.SYS" to
  // choose how the link is passed.
  const char* file;
  // Without line endings: CrLfText joins them for the file.
  std::vector<std::string> lines;
  std::vector<std::string> expected;  // empty: the file must stay as written
};

// Returns "" for a match, else the text for the failure message. With want " #60" the prefix is
// one space, so " 60" and " 59" pass while "60" fails.
std::string LineProblem(const std::string& got, const std::string& want) {
  if (want == "*") return "";
  size_t mark = want.find('#');
  if (mark != std::string::npos) {
    std::string prefix = want.substr(0, mark);
    // Digits must follow the "#", since std::stoi throws on anything else; an expected line
    // therefore cannot hold a literal "#".
    int minutes = std::stoi(want.substr(mark + 1));
    for (int left : {minutes, minutes - 1}) {
      if (got == prefix + std::to_string(left)) return "";
    }
  } else if (got == want) {
    return "";
  }
  return "\"" + got + "\", expected \"" + want + "\"";
}

// Returns "" when the whole file matches, else the first problem found: line endings first, then
// the number of lines, then the lines in order.
std::string FileProblem(const std::string& written, const std::vector<std::string>& expected) {
  bool crlf = false;
  std::vector<std::string> lines = SplitLines(written, &crlf);
  if (!crlf) return "a line without CR LF: " + Printable(written);
  // Keeps expected[i] below within range, and catches lines that the door dropped or added at the
  // end.
  if (lines.size() != expected.size()) {
    return std::to_string(lines.size()) + " lines: " + Printable(written);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string problem = LineProblem(lines[i], expected[i]);
    if (!problem.empty()) return "line " + std::to_string(i + 1) + " " + problem;
  }
  return "";
}

// Each entry pairs the file given to the door with what must come back. An expected list starts as
// a copy of the input, so a line that is not replaced must return exactly as it was written.
std::vector<FormatRun> Runs() {
  std::vector<FormatRun> runs;
  // The K words carry their own line number here (K10 is the tenth line, index 9), so a shifted
  // line is easy to spot in a failure. The extra line at the end must survive the write-back too.
  std::vector<std::string> callinfo = {"John Q Public",
                                       "4",
                                       "Springfield",
                                       "100",
                                       "60",
                                       "COLOR",
                                       "SECRET",
                                       "7",
                                       "0",
                                       "K10",
                                       "08:30 am",
                                       "1,2",
                                       "0",
                                       "500",
                                       "0",
                                       "600",
                                       "555-0100",
                                       "01/15/93 08:30",
                                       "N",
                                       "Z",
                                       "01/01/96",
                                       "5",
                                       "23",
                                       "K24",
                                       "3",
                                       "4",
                                       "K27",
                                       "REMOTE",
                                       "COM1",
                                       "01/01/70",
                                       "38400",
                                       "K32",
                                       "V.42",
                                       "K34",
                                       "1",
                                       "K36",
                                       "an extra line"};
  std::vector<std::string> callinfoBack = callinfo;
  // Replaces the "60" of the input: "60" or "59" may come back.
  callinfoBack[4] = "#60";
  callinfoBack[8] = "*";
  runs.push_back({"Callinfo", "CALLINFO.BBS", callinfo, callinfoBack});

  std::vector<std::string> dorinfo = {"Test BBS",         "Sam", "Sysop", "COM1",
                                      "38400 BAUD,N,8,1", "0",   "John",  "Public",
                                      "Springfield",      "3",   "100",   "60"};
  std::vector<std::string> dorinfoBack = dorinfo;
  // These two lines come back with a leading space that the input did not have: "100" becomes "
  // 100", and "60" becomes " 60" or " 59".
  dorinfoBack[10] = " 100";
  dorinfoBack[11] = " #60";
  runs.push_back({"Dorinfo", "DORINFO1.DEF", dorinfo, dorinfoBack});

  std::vector<std::string> sfdoors = {"7",        "John Q Public",
                                      "SECRET",   "John",
                                      "38400",    "1",
                                      "60",       "3600",
                                      "C:\\SF",   "TRUE",
                                      "100",      "3",
                                      "4",        "90",
                                      "30600",    "0",
                                      "FALSE",    "K18",
                                      "K19",      "K20",
                                      "TRUE",     "K22",
                                      "K23",      "1",
                                      "0",        "0",
                                      "500",      "0",
                                      "0",        "0",
                                      "555-0100", "Springfield",
                                      "",         "0",
                                      "",         "K35",
                                      "K36",      "K37",
                                      "K38"};
  std::vector<std::string> sfdoorsBack = sfdoors;
  // Only this line may change. The "3600" right after it must come back as it was, even when the
  // minutes have dropped to 59, and so must the empty lines further down.
  sfdoorsBack[6] = "#60";
  runs.push_back({"Sfdoors", "SFDOORS.DAT", sfdoors, sfdoorsBack});

  std::vector<std::string> userinfo = {
      "John Q Public", "38400", "K3",  "K4",  "Y",   "08:30", "K7", "60", "K9", "10", "11",
      "K12",           "13",    "K14", "JQP", "K16", "17",    "18"};
  std::vector<std::string> userinfoBack = userinfo;
  userinfoBack[7] = "#60";
  // The input has 18 lines and the file comes back with 19, the last one empty; without this entry
  // the line count would not match.
  userinfoBack.push_back("");
  runs.push_back({"Userinfo", "USERINFO.DAT", userinfo, userinfoBack});

  std::vector<std::string> tribbs = {
      "7",           "John Q Public", "SECRET",     "100", "N",     "Y", "60",  "555-0100",
      "Springfield", "01/01/70",      "1",          "1",   "38400", "0", "K15", "Y",
      "Test BBS",    "Sam Sysop",     "a 19th line"};
  std::vector<std::string> tribbsBack = tribbs;
  tribbsBack[6] = "#60";
  // The input has "0" here; it comes back with the same value as the line before it.
  tribbsBack[13] = "38400";
  runs.push_back({"Tribbs", "TRIBBS.SYS", tribbs, tribbsBack});

  // Thirty empty lines, of which only the ones set below hold a value. The empty expected list at
  // the end marks the format as read only.
  std::vector<std::string> chain(30);
  chain[2] = "John Q Public";
  chain[10] = "100";
  chain[13] = "1";
  chain[15] = "    3600.00";
  chain[19] = "38400";
  chain[20] = "1";
  runs.push_back({"Chain", "CHAIN.TXT", chain, {}});

  // Logged on now, so the minutes left are the allowance.
  char now[8];
  std::time_t clock = std::time(nullptr);
  // "HH:MM" and its terminating zero take 6 of the 8 bytes. The time is taken when the list of
  // runs is built, before the first test starts.
  std::strftime(now, sizeof now, "%H:%M", std::localtime(&clock));
  // The whole file is a single line, with the current time as its last word.
  runs.push_back({"Gtuser",
                  "GTUSER.BBS",
                  {std::string("A John Public X 38400,38400 ANSI 01/15/93 60 60 ") + now},
                  {}});
  runs.push_back(
      {"Door32",
       "DOOR32.SYS",
       {"2", "5", "38400", "Test BBS 1.0", "7", "John Q Public", "JQP", "100", "60", "3", "1"},
       {}});
  return runs;
}

// E2eTest is a plain fixture, also used by the TEST_F tests, so the parameter comes in through
// WithParamInterface.
class DropFileFormatsTest : public E2eTest, public ::testing::WithParamInterface<FormatRun> {
 protected:
  // The drop file, the DOOR.SYS that USERINFO.DAT reads beside it, and a configuration
  // file that also names the port and node that GTUSER.BBS lacks.
  std::string WriteCallerFiles(const FormatRun& run) {
    // Comes before the writes below, so that the tallymo.cfg naming this run's drop file is the
    // one the door finds.
    std::string config = AddCaller(dir, caller);
    dir.Write(run.file, CrLfText(run.lines));
    dir.Write("tallymo.cfg",
              CrLfText({dir.PathOf(run.file), "Tallymo Test BBS", "Sam", "Sysop", "COM1", "2"}));
    return config;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatRun; failures then show the run's name instead of a dump of the struct.
void PrintTo(const FormatRun& run, std::ostream* out) {
  *out << run.name;
}

TEST_P(DropFileFormatsTest, CallerQuitsAndTheFileGoesBack) {
  const FormatRun& run = GetParam();
  std::string config = WriteCallerFiles(run);
  // Taken before the door starts, to compare with the file after it has exited.
  std::string doorSys = dir.Read("DOOR.SYS");
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kTelnetSocket);
  // DOOR32.SYS names the socket itself (its line 2 is the descriptor the door gets).
  launch.linkWord = std::string(run.file) != "DOOR32.SYS";
  DoorProcess door(launch);
  ASSERT_EQ(Expect(door, "RIP question", kRipQuestion), "") << door.ErrorOutput();
  ASSERT_TRUE(door.Send("Q"));
  EXPECT_EQ(door.WaitExit(10), 0) << door.ErrorOutput();
  // Read only after WaitExit, when the door can no longer be writing it.
  std::string written = dir.Read(run.file);
  if (run.expected.empty()) {
    EXPECT_EQ(written, CrLfText(run.lines)) << "a read-only format is never written";
  } else {
    EXPECT_EQ(FileProblem(written, run.expected), "");
  }
  EXPECT_EQ(dir.Read("DOOR.SYS"), doorSys) << "only the format read is written back";
  EXPECT_FALSE(dir.Exists("VESTRL.ERR")) << dir.Read("VESTRL.ERR");
}

// The lambda names each test after its run, so a single format can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Formats, DropFileFormatsTest, ::testing::ValuesIn(Runs()),
                         [](const auto& info) { return std::string(info.param.name); });

// Hosts that run the door on a pty or pipes write a handle below 1: the caller is on
// standard input and output, without a -STDIO word.
TEST_F(E2eTest, Door32HandleBelowOneIsStandardInputAndOutput) {
  std::string config = AddCaller(dir, caller);
  dir.Write("DOOR32.SYS", CrLfText({"2", "-1", "38400", "BBS", "7", "John Q Public", "JQP", "100",
                                    "60", "3", "1"}));
  dir.Write("tallymo.cfg", CrLfText({dir.PathOf("DOOR32.SYS"), "BBS", "Sam", "Sysop"}));
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kStdio);
  // Leaves the -1 in the drop file as the only thing that tells the door where its caller is.
  launch.linkWord = false;
  DoorProcess door(launch);
  ASSERT_EQ(Expect(door, "RIP question", kRipQuestion), "") << door.ErrorOutput();
  ASSERT_TRUE(door.Send("Q"));
  EXPECT_EQ(door.WaitExit(10), 0) << door.ErrorOutput();
}

// A DOOR32.SYS telnet handle that is no socket: the configuration error, a line for the
// sysop, and nothing on the caller's link.
TEST_F(E2eTest, Door32HandleThatIsNoSocketEndsWithTheConfigurationError) {
  std::string config = AddCaller(dir, caller);
  // Descriptor 2 is standard error: it is open, so the door has to notice what kind of descriptor
  // it is, not just whether it exists.
  dir.Write("DOOR32.SYS", CrLfText({"2", "2", "38400", "BBS", "7", "John Q Public", "JQP", "100",
                                    "60", "3", "1"}));
  dir.Write("tallymo.cfg", CrLfText({dir.PathOf("DOOR32.SYS"), "BBS", "Sam", "Sysop"}));
  DoorLaunch launch = DoorLaunchFor(TALLYMO_BINARY, dir, config, CallerLink::kTelnetSocket);
  launch.linkWord = false;
  DoorProcess door(launch);
  // The door exits with 0 even for this error, so the message checked next is what tells the
  // failure from a normal run.
  EXPECT_EQ(door.WaitExit(20), 0) << door.ErrorOutput();
  EXPECT_NE(door.ErrorOutput().find("comm handle 2 is not an inherited socket"), std::string::npos)
      << door.ErrorOutput();
  EXPECT_EQ(door.ReceivedRaw(), "");
}

}  // namespace
