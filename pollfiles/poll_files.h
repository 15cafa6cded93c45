// The poll's shared files in the door directory: the picture list (sysop.cfg), the
// tallies (votes.dat), the voter list (voters.dat), the local-display setting
// (ldisplay.dat), the logon log (tallymo.log) and the lock every node and tallyset take
// around a change. Both the door and tallyset use these; a failure is a Fault.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kPollPictures = 10;
// The pictures a poll shows for the count sysop.cfg gives: the whole ones up to
// kPollPictures (a fraction or a negative count lists fewer, never more).
int ShownPictureCount(double count);
// sysop.cfg, read by the door and by tallyset: the picture count, then the ten
// descriptions, then the ten file names.
inline constexpr size_t kSysopCfgLines = 1 + 2 * kPollPictures;
inline constexpr size_t DescriptionLine(int picture) {
  return static_cast<size_t>(picture);
}
inline constexpr size_t FileNameLine(int picture) {
  return static_cast<size_t>(kPollPictures + picture);
}

// ballot_state.cpp: the poll's files as the door holds them.
struct Ballot {
  double pictureCount = 0;
  std::array<std::string, 11> descriptions;  // [1..10], exactly 40 characters
  std::array<std::string, 11> fileNames;     // [1..10], exactly 12 characters
  std::array<int32_t, 11> tallies{};         // [1..10]; 32-bit so no tally wraps
};
extern Ballot ballot;
void ResetBallot();

// The lock file that serialises changes of the shared poll files across nodes.
inline constexpr const char* kPollLockFile = "tallymo.lck";

// The name a poll file has on disk: as written, else a case-insensitive match; a file
// that does not exist yet is created under the name as written.
std::string PollFilePath(const std::string& name);

// A door directory holds the poll's picture list, its tallies or its voter list; a
// scheduled job or a sysop in the wrong directory must not start a poll elsewhere, and a
// door started elsewhere is told where they are. Why `folder` is none ("" when it is one).
// The one rule of the door, tallyset and the door's diagnostics (handed to the kernel).
std::string DoorDirectoryProblem(const std::string& folder);

void LoadBallot();  // sysop.cfg and votes.dat into `ballot`
void ReadTallies();
// ldisplay.dat's one rule, for the door and tallyset alike: -1 means the local screen
// shows the session, 0 that it is blanked, and every other number reads as blanked. A
// number beyond 16 bits is an Overflow Fault.
bool LocalDisplayShown(const std::string& line);
// The door's reading of ldisplay.dat; a missing or empty file is a Fault of that file.
bool ReadLocalDisplayValue();
void AppendToPollLog(const std::string& record);
bool HasVoted(const std::string& name);
void AddVoter(const std::string& name);
void StoreTallies();

// votes.dat's bytes for ten tallies.
std::string TalliesText(const std::array<int32_t, 11>& tallies);
// The bytes that add `name` to the voter list at `path` when it holds its first
// `listSize` bytes: its own line, begun on a fresh line when a list edited by hand lacks
// its last line end there. Reads only the byte before `listSize`.
std::string VoterLine(const std::string& path, uint64_t listSize, const std::string& name);
// The size of voters.dat at `path` (0 when it is missing); a Fault when it cannot be read.
uint64_t VoterListSize(const std::string& path);

// record_vote.cpp: a vote as one transaction of voters.dat and votes.dat with its journal.
enum class VoteResult {
  kCounted,
  kAlreadyVoted,  // the name voted meanwhile (on another node)
  kBusy,          // the lock stayed held by another for the whole patience
};
// Counts one vote for picture n for `name` as one transaction under the lock all nodes
// share (see PollLock for `patienceSeconds` and `pause`): re-checks the voter list and
// re-reads the tallies inside it, journals the vote, then changes voters.dat and
// votes.dat. `name` is a poll name: not empty, no control characters.
VoteResult RecordVote(int picture, const std::string& name, double patienceSeconds,
                      const std::function<void(double seconds)>& pause);
