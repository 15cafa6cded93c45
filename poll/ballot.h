// The poll's shared data files and the in-memory ballot.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct Ballot {
  double pictureCount = 0;
  std::array<std::string, 11> descriptions;  // [1..10], exactly 40 characters
  std::array<std::string, 11> fileNames;     // [1..10], exactly 12 characters
  std::array<int32_t, 11> tallies{};         // [1..10]; 32-bit so no tally wraps
};
extern Ballot ballot;
void ResetBallot();

void LoadBallot();
void ReadLocalDisplaySetting();
void AppendLogonRecord();
bool HasVoted(const std::string& name);
void AddVoter(const std::string& name);
void StoreTallies();

// Counts one vote for picture n for `name` under the lock all nodes share: re-checks the
// voter list and re-reads the tallies inside it. False when the name has voted meanwhile.
bool RecordVote(int picture, const std::string& name);

void CastVote();
// The poll's main flow; returns only by the program ending (DoorExit).
void RunPoll();

// --- helpers shared by the poll's own files ---

// The lock file that serialises changes of the shared poll files across nodes.
inline constexpr const char* kPollLockFile = "tallymo.lck";
// The number of the picture a key chooses on the ballot (1..10), 0 for a key that names
// none and -1 for the time-out result.
int BallotChoice(const std::string& key);
// One key from the caller or the sysop, the poll's standard wait (240 seconds, no echo);
// the result upper-cased, "-1" after the time limit.
std::string WaitForPollKey();
// How many menu lines the picture count gives (0..10).
int ShownPictures();
