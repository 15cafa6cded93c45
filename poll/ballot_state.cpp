/*
 * Keeps the single poll state in memory; resetting restores its defaults.
 */
#include "poll/ballot.h"

Ballot ballot;

void ResetBallot() {
  ballot = Ballot{};
}
