// How the sysop's terminal shows a RIP screen (console/picture_forms.h), asked of this
// process's environment and of the terminal itself: TALLYMO_GRAPHICS decides when it names
// a form; otherwise the terminal's answer to the DA1 query and the locale's character set do.
#pragma once

#include <optional>

#include "console/picture_forms.h"

// The form this process's TALLYMO_GRAPHICS names.
std::optional<TerminalGraphics> EnvironmentGraphicsSetting();
// Whether this process's locale's character set is UTF-8 (LocaleIsUtf8).
bool EnvironmentIsUtf8();

// The form for this process's standard output: the setting, else, on a terminal, its answer
// to the query and the locale; the half-block picture into a file or a pipe.
TerminalGraphics StandardOutputGraphics();
// Columns of the terminal on standard output; 0 when it is none or does not say.
int StandardOutputColumns();
