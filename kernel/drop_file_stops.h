// What the sysop sees when the drop-file reader stops the start-up.
#pragma once

#include <functional>

struct DropFileStop;

// Runs a step of the drop-file reader (the read, the link the drop file names): a
// DropFileStop it raises is shown on the sysop's screen and ends the program.
void RunDropFileStep(const std::function<void()>& step);
[[noreturn]] void EndForDropFileStop(const DropFileStop& stop);
