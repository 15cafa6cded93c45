// The error trap: the sysop's error screen, the VESTRL.ERR line, and the door program's
// run that routes every failure there.
#pragma once

#include <cstdint>
#include <string>

// Besides the screen and the VESTRL.ERR line, the sysop gets one plain diagnostic line
// naming what failed: the start-up file being read, else `file` when the failure
// concerns one.
[[noreturn]] void ReportError(int16_t code, int16_t location, const char* file = nullptr);
const char* ErrorMessage(int16_t code);
std::string ErrorLogLine(int16_t code, int16_t location, const std::string& date,
                         const std::string& time);
// The sysop's error screen: local screen cleared, a bell, the big "ERROR!" banner, and the
// cursor at row 20, column 20 for the message.
void ShowErrorBanner();
void DrawBanner(const std::string& text, const std::string& fill, int16_t row, int16_t column,
                uint8_t attribute);
uint8_t MakeAttribute(int16_t foreground, int16_t background);

// Runs a door program's body: DoorExit ends it quietly, a Fault goes to the error trap,
// any other failure is reported as the nearest run-time error. Returns the exit code (0).
int RunDoorProgram(void (*body)());
