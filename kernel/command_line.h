// The door's command line: the words as given and the serial options they carry.
#pragma once

#include <string>
#include <vector>

// Takes the program's arguments (without the program name).
void SetCommandLine(const std::vector<std::string>& words);
// The serial options of the words after the configuration path: fossilMode, comIrq
// (IRQ from the environment for %IRQ%) and linkChoice. A start-up step.
void ApplyCommandLineOptions();
