// The real tallyset's reset killed, or failed as on a full disk, at every call it makes
// that opens or changes a file once it goes for the poll's lock; strace injects the kill
// or the error at exactly that call. Whatever the moment, the next holder of the lock
// finds the old round or the new one, never a mix, and history/ keeps the ended round
// once or not at all. And the menu on a full disk: a script learns from the exit code
// that a change it asked for was not saved.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tallyset_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldVotes = CrLfText({"4", "1", "0", "0", "0", "0", "0", "0", "0", "2"});
const std::string kOldVoters = CrLfText({"NOBODY", "ANN", "BOB"});
const std::string kOldLog = CrLfText({"LOG reset on 04-01-2024", "ANN enter the game"});
const std::string kNewVotes = CrLfText({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});

// The calls a kill or an error is injected at: every one that opens, writes, flushes,
// renames, makes or removes a file or folder (a kill at a call that only looks is the
// same as one at the next of these).
const char* const kChangingCalls[] = {"openat", "write",     "pwrite64", "fsync",
                                      "fchmod", "rename",    "mkdir",    "unlink",
                                      "rmdir",  "ftruncate", "close",    "fdatasync"};

// One call of the traced run: the n-th call (from 1) of that system call in the process.
struct Call {
  std::string name;
  int ordinal = 0;
};

// A copy of the shipped door directory where flushing to disk costs nothing (tmpfs where
// the machine has one): the campaigns run some hundred resets, each flushing a dozen times.
class ScratchDoor {
 public:
  ScratchDoor() {
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/tallymo-resetfaults-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
    for (const auto& entry : fs::directory_iterator(TALLYMO_SOURCE_DIR "/door")) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), PathOf(entry.path().filename()));
    }
  }
  ~ScratchDoor() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  ScratchDoor(const ScratchDoor&) = delete;
  ScratchDoor& operator=(const ScratchDoor&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  bool Exists(const std::string& name) const { return fs::exists(PathOf(name)); }
  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

bool HaveStrace() {
  return access("/usr/bin/strace", X_OK) == 0;
}

std::string TraceSet() {
  std::string set;
  for (const char* name : kChangingCalls) set += (set.empty() ? "" : ",") + std::string(name);
  return set;
}

// A door directory holding a round with votes in it.
std::unique_ptr<ScratchDoor> RoundWithVotes() {
  auto dir = std::make_unique<ScratchDoor>();
  dir->Write("votes.dat", kOldVotes);
  dir->Write("voters.dat", kOldVoters);
  dir->Write("tallymo.log", kOldLog);
  return dir;
}

// strace running tallyset with `words`; the leak checker of a sanitizer build cannot work
// under a tracer, so it is off there.
std::vector<std::string> Traced(const std::string& output, const std::vector<std::string>& words) {
  std::vector<std::string> program = {"/usr/bin/strace", "-o", output, "-E",
                                      "ASAN_OPTIONS=detect_leaks=0"};
  program.insert(program.end(), words.begin(), words.end());
  program.push_back(TALLYSET_BINARY);
  return program;
}

TallysetRun TracedReset(const ScratchDoor& dir, const std::vector<std::string>& straceWords) {
  std::vector<std::string> program = Traced(dir.PathOf("strace.out"), straceWords);
  program.push_back("--reset");
  return RunProgram(dir.Path(), program, "");
}

// The changing calls of a whole reset from the opening of tallymo.lck on.
std::vector<Call> ResetCalls() {
  auto dir = RoundWithVotes();
  TallysetRun run = TracedReset(*dir, {"-e", "trace=" + TraceSet()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, int> seen;
  std::vector<Call> calls;
  for (const std::string& line : SplitLines(dir->Read("strace.out"))) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---")) continue;
    std::string name = line.substr(0, paren);
    int ordinal = ++seen[name];
    if (calls.empty() && line.find("\"tallymo.lck\"") == std::string::npos) continue;
    calls.push_back({name, ordinal});
  }
  return calls;
}

std::vector<std::string> HistoryEntries(const ScratchDoor& dir) {
  std::vector<std::string> entries;
  if (!fs::is_directory(dir.PathOf("history"))) return entries;
  for (const auto& entry : fs::directory_iterator(dir.PathOf("history"))) {
    entries.push_back(entry.path().filename().string());
  }
  return entries;
}

// "" when the door directory holds the old round untouched, or the new round with the old
// one kept whole in a single history folder; otherwise what is wrong.
std::string ConsistentRound(const ScratchDoor& dir) {
  std::vector<std::string> history = HistoryEntries(dir);
  if (dir.Exists("tallymo.jnl")) return "the journal is still there";
  bool old = dir.Read("votes.dat") == kOldVotes && dir.Read("voters.dat") == kOldVoters &&
             dir.Read("tallymo.log") == kOldLog;
  if (old) return history.empty() ? "" : "the old round, with history entry " + history[0];
  if (dir.Read("votes.dat") != kNewVotes || dir.Read("voters.dat") != "NOBODY\r\n" ||
      !dir.Read("tallymo.log").starts_with("LOG reset on ")) {
    return "a mix of the old round and the new";
  }
  if (history.size() != 1) return std::to_string(history.size()) + " history entries";
  std::string kept = "history/" + history[0] + "/";
  if (dir.Read(kept + "votes.dat") != kOldVotes || dir.Read(kept + "voters.dat") != kOldVoters ||
      dir.Read(kept + "tallymo.log") != kOldLog) {
    return "the kept round in " + kept + " is not the old round";
  }
  return "";
}

class ResetFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
    calls_ = ResetCalls();
    ASSERT_GT(calls_.size(), 30u) << "the trace of a whole reset was not read";
  }
  std::vector<Call> calls_;
};

TEST_F(ResetFaultsTest, KillAtEveryFileCallLeavesTheOldRoundOrTheNewForTheNextHolder) {
  for (const Call& call : calls_) {
    SCOPED_TRACE(call.name + " #" + std::to_string(call.ordinal));
    auto dir = RoundWithVotes();
    std::string when = std::to_string(call.ordinal);
    TallysetRun killed = TracedReset(*dir, {"-e", "trace=" + call.name, "-e",
                                            "inject=" + call.name + ":signal=KILL:when=" + when});
    ASSERT_EQ(killed.signal, SIGKILL) << "exit " << killed.exitCode << ": " << killed.out;
    bool pending = dir->Exists("tallymo.jnl");
    // --check tells of the unfinished reset and, as the next holder of the lock, finishes it.
    TallysetRun check = RunTallyset(dir->Path(), {"--check"}, "");
    EXPECT_EQ(check.out.find("a reset was left unfinished") != std::string::npos, pending)
        << check.out;
    if (pending) {
      EXPECT_NE(check.out.find("it is finished now"), std::string::npos) << check.out;
    }
    EXPECT_EQ(ConsistentRound(*dir), "");
  }
}

TEST_F(ResetFaultsTest, FullDiskAtEveryWriteResetsWholeOrNotAtAllAndSaysSo) {
  for (const Call& call : calls_) {
    if (call.name != "openat" && call.name != "write" && call.name != "fsync" &&
        call.name != "rename" && call.name != "mkdir") {
      continue;
    }
    SCOPED_TRACE(call.name + " #" + std::to_string(call.ordinal));
    auto dir = RoundWithVotes();
    std::string when = std::to_string(call.ordinal);
    TallysetRun run = TracedReset(*dir, {"-e", "trace=" + call.name, "-e",
                                         "inject=" + call.name + ":error=ENOSPC:when=" + when});
    bool unfinished = run.err.find("finishes the reset") != std::string::npos;
    if (run.exitCode == 0) {
      EXPECT_EQ(ConsistentRound(*dir), "");
      EXPECT_FALSE(HistoryEntries(*dir).empty());
    } else if (unfinished) {
      // The round is kept; the new one is started by the next holder of the lock.
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_TRUE(dir->Exists("tallymo.jnl"));
      RunTallyset(dir->Path(), {"--check"}, "");
      EXPECT_EQ(ConsistentRound(*dir), "");
      EXPECT_EQ(HistoryEntries(*dir).size(), 1u);
    } else {
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("tallyset: the poll was not reset: "), std::string::npos) << run.err;
      EXPECT_EQ(ConsistentRound(*dir), "") << run.err;
      EXPECT_EQ(HistoryEntries(*dir), std::vector<std::string>{}) << run.err;
    }
  }
}

struct FullDiskCase {
  const char* name;
  const char* script;
  const char* renamesFailing;  // strace's when= of the failing renames
  int exitCode;
  const char* told;
};

constexpr FullDiskCase kFullDisk[] = {
    {"Toggle", "4\n\n5\n", "1+", 1, "ldisplay.dat could not be written: the disk is full."},
    {"Reset", "1\n\n5\n", "1+", 1, "The door was not reset: "},
    {"PictureListLeftUnsaved", "2\n12\n\n13\n5\n", "1+", 1, "sysop.cfg could not be saved"},
    {"PictureListInputEnds", "2\n12\n\n", "1+", 1, "sysop.cfg could not be saved"},
    {"PictureListSavedOnRetry", "2\n12\n\n12\n5\n", "1", 0, "sysop.cfg could not be saved"},
    {"DoorConfigLeftUnsaved", "3\n5\n\n6\n5\n", "1+", 1, "tallymo.cfg could not be saved"},
};

class FullDiskMenuTest : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskMenuTest, ExitCodeTellsAScriptWhetherEveryChangeWasSaved) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const FullDiskCase& test = GetParam();
  ScratchDoor dir;
  TallysetRun run = RunProgram(
      dir.Path(),
      Traced("/dev/null", {"-e", "trace=rename", "-e",
                           std::string("inject=rename:error=ENOSPC:when=") + test.renamesFailing}),
      test.script);
  EXPECT_EQ(run.exitCode, test.exitCode) << run.out << run.err;
  EXPECT_NE(run.out.find(test.told), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Items, FullDiskMenuTest, ::testing::ValuesIn(kFullDisk),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
