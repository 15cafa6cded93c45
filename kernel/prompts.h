// The standard prompts between screens.
#pragma once

void PressEnter();
void PressEnterOrExit();
