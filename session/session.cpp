/*
 * Holds the program's one session record and answers which node it runs on.
 */
#include "session/session.h"

DoorSession session;

void ResetSession() {
  session = DoorSession{};
}

int32_t SessionNode() {
  return session.hostNode >= 0 ? session.hostNode : session.nodeNumber;
}
