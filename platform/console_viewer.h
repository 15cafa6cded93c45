// The sysop's side of a door's console socket, run from the door directory:
// `tallymo --attach <node>` shows that node's local screen on this terminal and makes this
// keyboard its local keyboard; `tallymo --nodes` lists the running nodes.
#pragma once

#include <string>

// Returns the program's exit code: 0 after a detach or when the door ended.
int AttachToNode(const std::string& doorDir, const std::string& node);
// Returns 0 with the list (or "No node is running"), 1 when nodes/ cannot be read or the
// directory is no door directory, with the reason on standard error. `notDoor`: why
// doorDir is no door directory, "" when it is one (the poll files say).
int ListNodes(const std::string& doorDir, const std::string& notDoor);
