// The OS's loader for the libraries the renderer opens at its first picture.
#pragma once

// Hands the renderer dlopen and dlsym; each program does it once at start.
void InstallLibraryLoader();
