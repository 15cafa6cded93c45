/*
 * Holds the one ballot in memory; a reset assigns default values.
 */
#include "pollfiles/poll_files.h"

Ballot ballot;

void ResetBallot() {
  ballot = Ballot{};
}
