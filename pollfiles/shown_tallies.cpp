#include "pollfiles/shown_tallies.h"

#include "pollfiles/poll_files.h"
#include "pollfiles/poll_lock.h"

void ReadShownTallies(double patienceSeconds, const std::function<void(double seconds)>& pause) {
  PollLock lock(patienceSeconds, pause);
  ReadTallies();
}
