// The poll's files as a sysop or a crash may leave them (votes.dat, sysop.cfg,
// voters.dat, ldisplay.dat) read by the door, and one vote counted over them: the vote
// adds one to its picture alone, keeps every earlier voter and bars the name afterwards.
#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/text.h"
#include "fuzz/fuzz_support.h"
#include "pollfiles/poll_files.h"

namespace {

template <typename Body>
bool Faults(Body body) {
  try {
    body();
    return false;
  } catch (const Fault&) {
    return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = InputParts(data, size, 6);
  ScratchDirectory scratch;
  WriteScratchFile("votes.dat", parts[0]);
  WriteScratchFile("sysop.cfg", parts[1]);
  WriteScratchFile("voters.dat", parts[2]);
  WriteScratchFile("ldisplay.dat", parts[3]);
  // The name as the poll passes it: one line, trimmed and upper-cased.
  std::string name = parts[4];
  name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
  name = UpperCase(Trim(name));
  int picture =
      1 + (parts[5].empty() ? 0 : static_cast<unsigned char>(parts[5][0]) % kPollPictures);

  FreshDoor door;
  bool loaded = !Faults([] { LoadBallot(); });
  if (loaded) {
    FUZZ_CHECK(ballot.pictureCount >= 0 && ballot.pictureCount <= kPollPictures,
               "picture count outside the model");
    for (int n = 1; n <= kPollPictures; ++n) {
      FUZZ_CHECK(ballot.descriptions[n].size() == 40, "description not 40 characters");
      FUZZ_CHECK(ballot.fileNames[n].size() == 12, "file name not 12 characters");
    }
  }
  Faults([] { ReadLocalDisplayValue(); });
  bool votedBefore = false;
  if (Faults([&] { votedBefore = HasVoted(name); })) return 0;
  if (Faults([] { ReadTallies(); })) return 0;
  std::array<int32_t, 11> before = ballot.tallies;
  std::string votersBefore = ReadScratchFile("voters.dat");

  bool counted = false;
  auto noWait = [](double) {};
  if (Faults([&] { counted = RecordVote(picture, name, 0, noWait) == VoteResult::kCounted; })) {
    FUZZ_CHECK(ReadScratchFile("voters.dat") == votersBefore, "a failed vote left the name");
    return 0;
  }
  FUZZ_CHECK(counted != votedBefore, "a voter counted twice or a new one refused");
  FUZZ_CHECK(!Faults([] { ReadTallies(); }), "the stored tallies cannot be read");
  std::array<int32_t, 11> expected = before;
  if (counted) expected[picture] += 1;
  FUZZ_CHECK(ballot.tallies == expected, "tallies other than one more for the picture");
  std::string votersAfter = ReadScratchFile("voters.dat");
  FUZZ_CHECK(votersAfter.compare(0, votersBefore.size(), votersBefore) == 0,
             "an earlier voter was lost");
  bool votedAfter = false;
  FUZZ_CHECK(!Faults([&] { votedAfter = HasVoted(name); }) && votedAfter,
             "the name is not barred after its vote");
  return 0;
}
