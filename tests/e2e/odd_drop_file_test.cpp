// Drop files that are no plain text file, tried on the real binary: a FIFO nobody writes,
// a link to /dev/zero, a file far larger than any drop file. The door must neither hang
// nor fill memory, whatever the host left under the drop file's name.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/e2e_fixture.h"

namespace {

enum class OddFile { kFifo, kLinkToDevZero, kHuge };

struct OddDropFileCase {
  const char* name;
  OddFile kind;
};

void MakeOddFile(const std::string& path, OddFile kind) {
  std::filesystem::remove(path);
  switch (kind) {
    case OddFile::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case OddFile::kLinkToDevZero:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
    case OddFile::kHuge:  // 100 MB of NUL bytes without a line end, sparse on disk
      std::ofstream{path};
      std::filesystem::resize_file(path, 100 << 20);
      break;
  }
}

// Largest resident size of the children reaped so far, in MB: the door is the only one.
double ChildPeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class OddDropFileTest : public E2eTest, public ::testing::WithParamInterface<OddDropFileCase> {};

TEST_P(OddDropFileTest, EndsPromptlyWithBoundedMemory) {
  std::string config = AddCaller(dir, caller);
  MakeOddFile(DoorSysPath(dir, caller), GetParam().kind);
  auto door = StartWith(config, CallerLink::kTelnetSocket);
  // A huge file still reads as a (nonsense) DOOR.SYS: the caller gets the door and leaves.
  if (GetParam().kind == OddFile::kHuge) {
    ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
    door->HangUp();
  }
  EXPECT_EQ(door->WaitExit(20), 0) << door->ErrorOutput();
  EXPECT_LT(ChildPeakMegabytes(), 64.0);  // reading the whole 100 MB would pass it
  if (GetParam().kind != OddFile::kHuge) {
    EXPECT_NE(door->ErrorOutput().find("drop file"), std::string::npos) << door->ErrorOutput();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddDropFileTest,
                         ::testing::Values(OddDropFileCase{"Fifo", OddFile::kFifo},
                                           OddDropFileCase{"LinkToDevZero",
                                                           OddFile::kLinkToDevZero},
                                           OddDropFileCase{"Huge", OddFile::kHuge}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
