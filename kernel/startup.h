// The door's start-up: configuration file, drop file, caller link and local screen.
#pragma once

void StartDoor();
