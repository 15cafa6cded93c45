// A copy of the bytes the caller's terminal is sent, for the sysop's screen to draw as a
// picture. The output path only appends here; the door's wait takes the bytes after the
// caller's answer has left, so drawing never holds the caller up.
#pragma once

#include <string>
#include <string_view>

class RipMirror {
 public:
  // Bytes beyond this that no wait took are let go (a door that never waits, as in tests).
  static constexpr size_t kBound = 8 * 1024 * 1024;
  // `hidden`: the local display is off, as it stands when the bytes are sent.
  void Append(std::string_view bytes, bool hidden) {
    if (pending_.size() + bytes.size() > kBound) pending_.clear();
    pending_.append(bytes);
    hidden_ = hidden;
  }
  // The bytes appended since the last call, good until the next one. The two buffers
  // change places, so neither grows again from nothing at every answer.
  std::string_view Take();
  // The sysop turned the local display off: the screen is still followed, not shown.
  void SetHidden(bool hidden) { hidden_ = hidden; }
  bool Hidden() const { return hidden_; }

 private:
  std::string pending_, taken_;
  bool hidden_ = false;
};

// The door's one mirror of its caller's screen.
RipMirror& CallerRipMirror();

// The caller's screen from its last RIP reset on, for a viewer that attaches later.
class RipHistory {
 public:
  // Beyond this the start is lost and a viewer sees only what follows.
  static constexpr size_t kBound = 256 * 1024;
  void Add(std::string_view bytes);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};
