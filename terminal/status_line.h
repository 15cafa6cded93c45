// The sysop status rows 24 and 25 of the local screen; they show the session's time
// counters as the kernel keeps them.
#pragma once

void UpdateStatusLine();
void ToggleHelpLine();
// Rows 24 and 25 blank in the status rows' black on white.
void BlankStatusRows();
