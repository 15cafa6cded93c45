/*
 * Holds the installed platform; SetPlatform must run before Os() dereferences it.
 */
#include "platform/platform.h"

namespace {
// Not owned: replacing it deletes nothing.
Platform* active = nullptr;
}

Platform& Os() {
  return *active;
}
void SetPlatform(Platform* platform) {
  active = platform;
}
