// The input routine over any bytes a remote caller sends: lines and hot keys read one
// after another until the caller stops, on the fake clock. The same bytes arriving in two
// pieces half a second apart read the same, and what is read is printable text only.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/kernel.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

struct Call {
  int16_t maxLength;
  bool autoReturn, echo;
};

struct Outcome {
  std::vector<std::string> results;
  std::string sent;
  bool ended = false;
  bool operator==(const Outcome&) const = default;
};

constexpr int32_t kTimeLimit = 3;

Outcome Read(const Call& call, bool localDisplay, const std::string& bytes, size_t cut,
             double gap) {
  ScratchDirectory scratch;
  FreshDoor door;
  session.localMode = false;
  session.localDisplay = localDisplay;
  session.graphicsTerminal = true;
  session.ansiEnabled = true;
  session.comPort = 1;
  session.keyboardTimeout = 240;
  session.userName = "JOHN CALLER";
  LocalTime now = door.fake.Now();
  session.doorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  session.logonMinute = session.doorStartMinute;
  session.minutesLeft = session.minutesRemaining = 60;
  door.fake.localKeyboard = false;
  ArmCarrierTrap();
  door.fake.CallerSends(bytes.substr(0, cut));
  door.fake.CallerSends(bytes.substr(cut), gap);

  Outcome outcome;
  try {
    // Each call takes at least one byte or times out, so this ends.
    for (size_t i = 0; i <= bytes.size(); ++i) {
      GetInput({.maxLength = call.maxLength,
                .timeLimit = kTimeLimit,
                .echoForeground = Colour::kLightGreen,
                .autoReturn = call.autoReturn,
                .echo = call.echo,
                .promptForeground = Colour::kLightCyan});
      outcome.results.push_back(kernel.inputResult);
      if (kernel.inputResult == "-1") break;
    }
  } catch (const DoorExit&) {
    outcome.ended = true;
  } catch (const Fault&) {
    outcome.ended = true;
  }
  outcome.sent = door.fake.sent;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Call call{static_cast<int16_t>(data[0] % 82), (data[1] & 1) != 0, ((data[1] >> 1) & 1) != 0};
  bool localDisplay = (data[1] >> 2) & 1;
  std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  size_t cut = CutPoint(data[2], bytes.size());

  Outcome whole = Read(call, localDisplay, bytes, bytes.size(), 0);
  for (const std::string& result : whole.results) {
    if (result == "-1") continue;
    if (call.maxLength > 0) {
      FUZZ_CHECK(result.size() <= static_cast<size_t>(call.maxLength), "longer than the field");
    }
    for (unsigned char c : result) FUZZ_CHECK(c >= 32 && c <= 127, "control byte in the input");
  }
  FUZZ_CHECK(Read(call, localDisplay, bytes, cut, 0.5) == whole, "split at " + std::to_string(cut));
  return 0;
}
