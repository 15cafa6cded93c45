#include "pollfiles/shown_tallies.h"

#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"

void ReadShownTallies(double patienceSeconds, const std::function<void(double seconds)>& pause) {
  // A journal left by a crashed holder is finished first, which takes the exclusive side;
  // otherwise menus on several nodes read side by side.
  if (VoteJournalPending()) {
    PollLock lock(patienceSeconds, pause);
    ReadTallies();
    return;
  }
  PollReadLock lock(patienceSeconds, pause);
  ReadTallies();
}
