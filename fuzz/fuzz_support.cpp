/*
 * Cuts a fuzz input into parts, gives each run an emptied working directory and reset global
 * state, and aborts on a broken property. The scratch path and the directory itself are shared by
 * the whole process, while the working directory and the installed platform change for as long as
 * a guard object lives. A target enters the scratch directory before it writes files by relative
 * name, then creates the door and starts it.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/kernel.h"
#include "pollfiles/poll_files.h"
#include "session/session.h"
#include "terminal/output.h"

namespace fs = std::filesystem;

std::vector<std::string> InputParts(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts(count);
  for (size_t i = 0; i < count; ++i) {
    // The last part is never searched, so it keeps its separators: with count 2, a, b and c joined
    // by separators give "a" and "b", separator, "c".
    size_t end = i + 1 == count ? std::string_view::npos : rest.find(kPartSeparator);
    if (end == std::string_view::npos) {
      parts[i] = std::string(rest);
      break;
    }
    parts[i] = std::string(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return parts;
}

size_t CutPoint(unsigned char byte, size_t length) {
  // The length itself is a possible cut and leaves the second piece empty: byte 7 with length 3
  // gives 7 % 4 = 3.
  return length == 0 ? 0 : byte % (length + 1);
}

void FuzzFailure(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  // abort runs no atexit handlers, so the scratch directory stays on disk with the failing input's
  // files.
  std::abort();
}

namespace {

fs::path& ScratchPath() {
  static fs::path path;
  return path;
}

void RemoveScratch() {
  std::error_code ignored;
  if (!ScratchPath().empty()) fs::remove_all(ScratchPath(), ignored);
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fs::path& path = ScratchPath();
  if (path.empty()) {
    // In memory where the host has it: the door syncs every file it writes back, which
    // on a disk costs most of each input's time.
    char shared[] = "/dev/shm/tallymo-fuzz-XXXXXX";
    char temporary[] = "/tmp/tallymo-fuzz-XXXXXX";
    const char* made = mkdtemp(shared);
    if (!made) made = mkdtemp(temporary);
    if (!made) FuzzFailure(__FILE__, __LINE__, "no scratch directory");
    path = made;
    // Registered after the static path is constructed, so the handler runs before that path is
    // destroyed.
    std::atexit(RemoveScratch);
  }
  if (chdir(path.c_str()) != 0) FuzzFailure(__FILE__, __LINE__, "cannot enter " + path.string());
  for (const auto& entry : fs::directory_iterator(path)) fs::remove_all(entry.path());
}

ScratchDirectory::~ScratchDirectory() {
  if (previous_ < 0) return;
  if (fchdir(previous_) != 0) FuzzFailure(__FILE__, __LINE__, "cannot return to the directory");
  close(previous_);
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as "", just like an empty one; ScratchFileExists tells them apart.
std::string ReadScratchFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ScratchFileExists(const std::string& name) {
  std::error_code ignored;
  return fs::exists(name, ignored);
}

bool StaysInScratchDirectory(const std::string& path) {
  if (path.find("..") != std::string::npos || path.find('%') != std::string::npos ||
      path.find('~') != std::string::npos) {
    return false;
  }
  // A '/' at the start of the text or of any blank-separated word could begin an absolute
  // path however the words are taken apart.
  for (size_t i = 0; i < path.size(); ++i) {
    // "a/b" passes, "a /b" does not.
    if (path[i] == '/' && (i == 0 || path[i - 1] == ' ' || path[i - 1] == '\t')) return false;
  }
  return true;
}

FreshDoor::FreshDoor() {
  ResetSession();
  ResetTerminal();
  ResetKernel();
  ResetBallot();
  SetPlatform(&fake);
}

FreshDoor::~FreshDoor() {
  // Runs before the member fake is destroyed, so the platform pointer never dangles. Lifetimes
  // must not overlap: the first to end would unset the other's platform.
  SetPlatform(nullptr);
}

bool StartFromConfiguration() {
  try {
    SetCommandLine({"tallymo.cfg"});
    StartDoor();
    return true;
  } catch (const DoorExit&) {
  } catch (const Fault&) {
  }
  return false;
}

std::string FieldDifferences(const FieldValues& before, const FieldValues& after) {
  std::string text;
  for (const auto& [name, value] : before) {
    auto other = after.find(name);
    std::string again = other == after.end() ? "(none)" : other->second;
    if (again != value) text += " " + name + ": \"" + value + "\" -> \"" + again + "\"";
  }
  // The first loop cannot see names found only in the second map.
  for (const auto& [name, value] : after) {
    if (!before.count(name)) text += " " + name + ": (none) -> \"" + value + "\"";
  }
  return text;
}
