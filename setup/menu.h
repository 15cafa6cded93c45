// tallyset's menus: the main menu and the four items it offers.
#pragma once

#include <ctime>
#include <functional>

#include "setup/console.h"

// What the menus need of the world besides the console: the local time and a way to
// wait while another node holds the poll's lock.
struct SetupWorld {
  std::function<std::tm()> now;
  std::function<void(double seconds)> pause;
};

// Runs the main menu until QUIT is chosen or input ends (an open editor's edits are then
// dropped). A file an item needs that is missing or unusable ends it with SetupProblem.
void RunSetupMenu(SetupConsole& console, const SetupWorld& world);

void ResetDoor(SetupConsole& console, const SetupWorld& world);
void ToggleLocalDisplay(SetupConsole& console);

// editors.cpp: the editors of sysop.cfg and tallymo.cfg.
void EditPictureList(SetupConsole& console);
void EditDoorConfig(SetupConsole& console);
