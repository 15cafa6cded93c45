// The run-time error trap: a failure the door does not handle itself is shown to the
// sysop under a big "ERROR!" banner, appended to VESTRL.ERR and ends the program. The
// caller is told nothing and the drop file is not written back.
#include "kernel/error_trap.h"

#include <new>
#include <stdexcept>
#include <string>

#include "base/fault.h"
#include "dropfile/error_log.h"
#include "kernel/banner_font.h"
#include "kernel/kernel_state.h"
#include "kernel/startup_diagnostic.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

// A blank (or "-" when negative), the digits and one trailing blank.
std::string NumberField(int value) {
  std::string sign = value < 0 ? "-" : " ";
  return sign + std::to_string(value < 0 ? -value : value) + " ";
}

void ShowError(const char* message) {
  ShowErrorBanner();
  ConsoleScreen& screen = Os().Screen();
  screen.SetColour(28, 0);
  screen.Write(message);
  screen.SetColour(15, 0);
  screen.Write("  Aborting.......\r\n");
}

// The report ends the program; whatever goes wrong inside it cannot be reported again.
void ReportQuietly(int16_t code, int16_t location, const char* file = nullptr) {
  try {
    ReportError(code, location, file);
  } catch (...) {
  }
}

}  // namespace

const char* ErrorMessage(int16_t code) {
  const FaultTexts* texts = TextsOfFault(code);
  return texts ? texts->message : "Undefined error";
}

std::string ErrorLogLine(int16_t code, int16_t location, const std::string& date,
                         const std::string& time) {
  return "Vestrel: ERROR # " + NumberField(code) + " in Line" + NumberField(location) + " ON " +
         date + " AT " + time;
}

uint8_t MakeAttribute(int16_t foreground, int16_t background) {
  return static_cast<uint8_t>(background * 16 + (foreground & 16) * 8 + (foreground & 15));
}

void DrawBanner(const std::string& text, const std::string& fill, int16_t row, int16_t column,
                uint8_t attribute) {
  unsigned char fillCharacter = fill.empty() ? 219 : static_cast<unsigned char>(fill[0]);
  ConsoleScreen& screen = Os().Screen();
  for (size_t k = 0; k < text.size(); ++k) {
    const uint8_t* glyph = BannerGlyph(static_cast<unsigned char>(text[k]));
    for (int r = 0; r < 8; ++r) {
      for (int bit = 0; bit < 8; ++bit) {
        if (!(glyph[r] & (0x80 >> bit))) continue;
        long y = row + r;
        long x = column + 8 * static_cast<long>(k) + bit;
        // A banner that runs off the screen is cut there.
        if (y < 1 || y > kScreenRows || x < 1 || x > kScreenColumns) continue;
        screen.PutCell(static_cast<int>(y), static_cast<int>(x), fillCharacter, attribute);
      }
    }
  }
}

void ShowErrorBanner() {
  ConsoleScreen& screen = Os().Screen();
  screen.ClearAll();
  Os().Bell();
  DrawBanner("ERROR!", "#", 8, 20, 207);
  screen.MoveCursor(20, 20);
}

void ReportError(int16_t code, int16_t location, const char* file) {
  // The log line carries the moment of the failure, not the end of the wait below.
  LocalTime now = Os().Now();
  // A host that shows the sysop no screen, or starts the door in another directory than
  // the one VESTRL.ERR is looked for in, must still leave the reason where he reads it.
  std::string diagnostic =
      kernel.startupFileKind.empty() ? FaultDiagnosticText(code, file) : StartupFailureText(code);
  Os().Diagnostic(diagnostic);
  ShowError(ErrorMessage(code));
  Os().Sleep(2, true);
  std::string line = ErrorLogLine(code, location, DateText(now), ClockText(now));
  // The log line, then what it stands for. A log that cannot be written (read-only
  // directory, full disk) must not swallow the error: the sysop gets the line another way.
  if (AppendToErrorLog(line + "\r\n" + ErrorLogDiagnostic(diagnostic)) != 0) Os().Diagnostic(line);
  throw DoorExit{};
}

int RunDoorProgram(void (*body)()) {
  try {
    body();
  } catch (const DoorExit&) {
  } catch (const Fault& fault) {
    ReportQuietly(fault.code, fault.location, fault.file);
  } catch (const std::bad_alloc&) {
    ReportQuietly(kOutOfMemory, 0);
  } catch (...) {
    ReportQuietly(kIllegalFunctionCall, 0);
  }
  return 0;
}
