// Casting a vote: one vote per caller name across all sessions and nodes.
#include "dropfile/dropfile.h"
#include "dropfile/session.h"
#include "kernel/kernel.h"
#include "poll/ballot.h"
#include "terminal/file_display.h"

namespace {

void ShowAlreadyVoted() {
  DisplayTextFile("vote6.rip");
  DisplayTextFile("vote4.rip");
  WaitForPollKey();
}

// Waits on the ballot until a picture on the menu is chosen (its number) or Q (0).
int RunBallot() {
  for (;;) {
    std::string key = WaitForPollKey();
    int choice = BallotChoice(key);
    if (choice >= 1 && choice <= ballot.pictureCount) return choice;
    if (choice < 1 && key == "Q") return 0;
  }
}

}  // namespace

std::string WaitForPollKey() {
  GetInput(1, 240, 0, 0, 1, "", 0, 0, 22, 1, 0);
  return UpperCase(kernel.inputResult);
}

int BallotChoice(const std::string& key) {
  // A single key gives 1 to 9; the key 0 stands for the tenth picture when there is one.
  if (key == "0") return ballot.pictureCount >= 10 ? 10 : 0;
  return ToInt16(NumericValue(key));
}

void CastVote() {
  if (HasVoted(session.userName)) {
    ShowAlreadyVoted();
    return;
  }
  DisplayTextFile("vote5.rip");
  int picture = RunBallot();
  if (picture == 0) return;
  if (!RecordVote(picture, session.userName)) {
    ShowAlreadyVoted();  // the same name voted on another node meanwhile
    return;
  }
  DisplayTextFile("vote7.rip");
  WaitForPollKey();
}
