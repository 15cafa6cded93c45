// What the fuzz targets share: cutting one input into parts, a check that stops the run
// with a message, a scratch directory for file-reading targets, and a fresh door state on
// the fake platform for each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Parts of an input are separated by this byte, so seeds stay readable text files.
inline constexpr char kPartSeparator = '\x1f';

// The first `count` parts of the input; missing ones are empty, the last takes the rest.
std::vector<std::string> InputParts(const uint8_t* data, size_t size, size_t count);

// A fuzzer-chosen cut point in 0..length from a byte of the input.
size_t CutPoint(unsigned char byte, size_t length);

// A broken property: prints what and aborts, which libFuzzer and the replay both report.
[[noreturn]] void FuzzFailure(const char* file, int line, const std::string& what);
#define FUZZ_CHECK(condition, what)                            \
  do {                                                         \
    if (!(condition)) FuzzFailure(__FILE__, __LINE__, (what)); \
  } while (0)

// While it lives, the process works in one scratch directory under /dev/shm or /tmp (made
// on first use, removed at exit), emptied first; the directory before is restored at the
// end, so the fuzzer's own relative paths keep working.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  int previous_ = -1;  // descriptor of the directory to return to
};
void WriteScratchFile(const std::string& name, std::string_view bytes);
std::string ReadScratchFile(const std::string& name);
bool ScratchFileExists(const std::string& name);

// A path the door may open and write back inside the scratch directory only.
bool StaysInScratchDirectory(const std::string& path);

// The door's state as at program start, on a fake platform of its own.
class FreshDoor {
 public:
  FreshDoor();
  ~FreshDoor();
  FreshDoor(const FreshDoor&) = delete;
  FreshDoor& operator=(const FreshDoor&) = delete;
  FakePlatform fake;
};

// Start-up through tallymo.cfg in the scratch directory; false when the door ended (its own
// exits and faults are expected outcomes, not findings).
bool StartFromConfiguration();

// A caller's fields by name, as a check compares a read with the read after a write-back.
using FieldValues = std::map<std::string, std::string>;
// The fields that differ, as " name: \"before\" -> \"after\"" each; "" when none.
std::string FieldDifferences(const FieldValues& before, const FieldValues& after);
