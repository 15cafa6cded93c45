#include "console/rip_mirror.h"

#include <utility>

namespace {

// A RIP reset clears the whole screen: nothing sent before it shows any more.
constexpr std::string_view kResetCommand = "!|*";

}  // namespace

std::string_view RipMirror::Take() {
  constexpr size_t kKeepAtMost = 64 * 1024;  // a picture's buffer is not held for the session
  taken_.clear();
  std::swap(taken_, pending_);
  if (pending_.capacity() > kKeepAtMost) std::string().swap(pending_);
  return taken_;
}

RipMirror& CallerRipMirror() {
  static RipMirror mirror;
  return mirror;
}

void RipHistory::Add(std::string_view bytes) {
  // Searched forwards: a search for the first byte is quick, where rfind compares the
  // whole command at every position.
  size_t reset = std::string_view::npos;
  for (size_t at = bytes.find(kResetCommand); at != std::string_view::npos;
       at = bytes.find(kResetCommand, at + 1)) {
    reset = at;
  }
  if (reset != std::string_view::npos) {
    bytes_.assign(bytes.substr(reset));
  } else {
    bytes_.append(bytes);
  }
  if (bytes_.size() > kBound) bytes_.clear();
}
