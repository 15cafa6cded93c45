// Faults against the real door while it counts votes: a door killed in the middle of a
// vote, many doors voting while some are killed at random moments, and a door waiting for
// a poll lock that somebody else holds while its caller hangs up or the BBS ends it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

const char* const kLockFile = "tallymo.lck";
const char* const kJournalFile = "tallymo.jnl";

// A process id that is certainly not running: a child that has ended and been reaped.
pid_t DeadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The journal a door writes before it touches voters.dat or votes.dat: the size of
// voters.dat before the name, the name, and votes.dat with the vote counted.
std::string Journal(size_t votersSize, const std::string& name, const std::vector<int>& tallies) {
  std::string text = std::to_string(votersSize) + "\r\n" + name + "\r\n";
  for (int tally : tallies) text += std::to_string(tally) + "\r\n";
  return text;
}

// Plays the caller from the RIP question to the ballot; "" when the ballot is shown.
std::string ToBallot(DoorProcess& door, const PollFiles& files, const std::vector<int>& tallies) {
  for (auto [wait, keys] : {std::pair<int, const char*>{0, "C"}, {1, " "}, {2, "V"}}) {
    std::string problem = wait == 0   ? Expect(door, "RIP question", kRipQuestion)
                          : wait == 1 ? Expect(door, "title", files.Wire("vote1.rip"))
                                      : ExpectMenu(door, files, tallies);
    if (!problem.empty()) return problem;
    door.Consume();
    if (!door.Send(keys)) return std::string("send ") + keys + " failed";
  }
  return Expect(door, "ballot", files.Wire("vote5.rip"));
}

// The door process has the file open (it is waiting for the lock on it); bounded.
bool HasOpen(pid_t pid, const std::string& path, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  while (std::chrono::steady_clock::now() < end) {
    for (int fd = 0; fd < 64; ++fd) {
      char target[4096];
      ssize_t length = readlink((fds + std::to_string(fd)).c_str(), target, sizeof target - 1);
      if (length > 0 && std::string(target, static_cast<size_t>(length)) == path) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<std::string> TemporariesOfPollFiles(const DoorDirectory& dir) {
  std::vector<std::string> found;
  for (const char* name : {"votes.dat", "voters.dat", kJournalFile}) {
    std::string prefix = std::string(".") + name + ".tmp-";
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      std::string file = entry.path().filename().string();
      if (file.rfind(prefix, 0) == 0) found.push_back(file);
    }
  }
  return found;
}

class VoteFaultsTest : public E2eTest {
 protected:
  // One whole vote by a fresh caller; "" when it was counted and the door ended well.
  std::string VoteAs(const std::string& name, int picture) {
    Caller voter;
    voter.name = name;
    voter.nodeDir = "last";
    auto door = StartWith(AddCaller(dir, voter), CallerLink::kTelnetSocket);
    std::string problem = ToBallot(*door, files, {});
    if (problem.empty() && !door->Send(std::to_string(picture))) problem = "send digit failed";
    if (problem.empty()) problem = Expect(*door, "thank-you screen", files.Wire("vote7.rip"));
    if (problem.empty() && !door->Send(" Q")) problem = "send Q failed";
    if (problem.empty() && door->WaitExit(10) != 0) problem = "no clean exit";
    return problem.empty() ? "" : problem + "; stderr: " + door->ErrorOutput();
  }
};

TEST_F(VoteFaultsTest, VoteOfADoorKilledMidVoteIsFinishedByTheNextDoor) {
  std::vector<int> before = Tallies(dir.Read("votes.dat"));
  std::string voters = dir.Read("voters.dat");
  // What a SIGKILL right after the name was appended leaves: the journal, the name, the
  // old votes.dat, and the temporary the killed door was writing the new one into.
  std::vector<int> journalled = before;
  journalled[1] += 1;
  dir.Write(kJournalFile, Journal(voters.size(), "CRASHED CALLER", journalled));
  dir.Write("voters.dat", voters + "CRASHED CALLER\r\n");
  std::string temporary = ".votes.dat.tmp-" + std::to_string(DeadPid());
  dir.Write(temporary, "0\r\n0\r\n");
  dir.Write("votes.dat.bak", "the sysop's own copy\r\n");

  ASSERT_EQ(VoteAs("Next Caller", 1), "");

  std::vector<int> expected = journalled;
  expected[0] += 1;
  EXPECT_EQ(Tallies(dir.Read("votes.dat")), expected);
  EXPECT_EQ(dir.Read("voters.dat"), voters + "CRASHED CALLER\r\nNEXT CALLER\r\n");
  EXPECT_FALSE(dir.Exists(kJournalFile));
  EXPECT_FALSE(dir.Exists(temporary));
  EXPECT_EQ(dir.Read("votes.dat.bak"), "the sysop's own copy\r\n");
}

TEST_F(VoteFaultsTest, DoorsKilledAtRandomWhileVotingLoseNoVoteAndCountNoneTwice) {
  ASSERT_GE(files.pictureCount, 2);
  std::vector<int> before = Tallies(dir.Read("votes.dat"));
  size_t votersBefore = SplitLines(dir.Read("voters.dat")).size();
  std::map<std::string, int> pictureOf;  // every caller who pressed a digit
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  constexpr int kRounds = 4, kDoors = 10;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<DoorProcess>> doors;
    std::vector<std::string> names;
    for (int i = 0; i < kDoors; ++i) {
      Caller member;
      member.name = "Round " + std::to_string(round) + " Caller " + std::to_string(i);
      member.nodeDir = "node" + std::to_string(i);
      names.push_back(Upper(member.name));
      doors.push_back(StartWith(AddCaller(dir, member), CallerLink::kTelnetSocket));
    }
    for (auto& door : doors) ASSERT_EQ(ToBallot(*door, files, {}), "");
    for (int i = 0; i < kDoors; ++i) {
      int picture = 1 + (round + i) % std::min(files.pictureCount, 9);
      pictureOf[names[i]] = picture;
      doors[i]->Consume();
      ASSERT_TRUE(doors[i]->Send(std::to_string(picture)));
    }
    // Half of the doors die at some moment of their vote.
    std::vector<bool> killed(kDoors);
    for (int i = 0; i < kDoors; ++i) killed[i] = random() % 2 == 0;
    for (int i = 0; i < kDoors; ++i) {
      if (!killed[i]) continue;
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
      doors[i]->Kill();
    }
    for (int i = 0; i < kDoors; ++i) {
      if (killed[i]) continue;
      EXPECT_EQ(Expect(*doors[i], "thank-you screen", files.Wire("vote7.rip")), "") << names[i];
      doors[i]->Send(" Q");
      EXPECT_EQ(doors[i]->WaitExit(10), 0) << names[i];
    }
  }
  // Whoever takes the lock next finishes any vote a killed door left journalled.
  std::string last = "LAST CALLER";
  ASSERT_EQ(VoteAs(last, 1), "");
  pictureOf[last] = 1;

  std::vector<std::string> voters = SplitLines(dir.Read("voters.dat"));
  std::vector<int> expected = before;
  std::map<std::string, int> seen;
  for (size_t i = votersBefore; i < voters.size(); ++i) {
    ++seen[voters[i]];
    ASSERT_TRUE(pictureOf.count(voters[i])) << "a name nobody voted with: " << voters[i];
    expected[pictureOf[voters[i]] - 1] += 1;
  }
  for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
  EXPECT_EQ(Tallies(dir.Read("votes.dat")), expected) << "one counted vote per name, no more";
  EXPECT_FALSE(dir.Exists(kJournalFile));
  EXPECT_EQ(TemporariesOfPollFiles(dir), std::vector<std::string>{});
}

// A sysop's tool (or a stopped node) holding tallymo.lck with a classic fcntl lock.
class HeldLockTest : public VoteFaultsTest {
 protected:
  void SetUp() override {
    VoteFaultsTest::SetUp();
    lockFd_ = open(dir.PathOf(kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(lockFd_, F_SETLK, &whole), 0);
  }
  void TearDown() override { close(lockFd_); }

  // A caller who has pressed a digit on the ballot, the door now waiting for the lock.
  std::unique_ptr<DoorProcess> WaitingDoor() {
    auto door = Start();
    EXPECT_EQ(ToBallot(*door, files, {}), "");
    door->Consume();
    EXPECT_TRUE(door->Send("1"));
    EXPECT_TRUE(HasOpen(door->Pid(), dir.PathOf(kLockFile), 10)) << "not waiting for the lock";
    return door;
  }
  void ExpectNothingCounted() {
    EXPECT_EQ(dir.Read("votes.dat"), votes_);
    EXPECT_EQ(dir.Read("voters.dat"), voters_);
  }

  std::string votes_ = dir.Read("votes.dat"), voters_ = dir.Read("voters.dat");

 private:
  int lockFd_ = -1;
};

TEST_F(HeldLockTest, WaitingDoorEndsPromptlyWhenTheCallerHangsUp) {
  auto door = WaitingDoor();
  door->HangUp();
  EXPECT_EQ(door->WaitExit(3), 0) << door->ErrorOutput();
  EXPECT_EQ(DoorSysProblem(dir.Read("DOOR.SYS"), caller), "");
  ExpectNothingCounted();
}

TEST_F(HeldLockTest, WaitingDoorEndsPromptlyOnSigterm) {
  auto door = WaitingDoor();
  ASSERT_EQ(kill(door->Pid(), SIGTERM), 0);
  EXPECT_EQ(door->WaitExit(3), 0) << door->ErrorOutput();
  EXPECT_EQ(DoorSysProblem(dir.Read("DOOR.SYS"), caller), "");
  EXPECT_EQ(door->Unread().find("The poll is busy"), std::string_view::npos);
  ExpectNothingCounted();
}

}  // namespace
