/*
 * Holds the one global session and resets it to defaults.
 */
#include "dropfile/session.h"

DoorSession session;

void ResetSession() {
  session = DoorSession{};
}
