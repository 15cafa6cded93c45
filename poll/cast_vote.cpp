// Casting a vote: one vote per caller name across all sessions and nodes.
#include "base/text.h"
#include "kernel/kernel.h"
#include "platform/platform.h"
#include "poll/ballot.h"
#include "session/session.h"
#include "terminal/file_display.h"
#include "terminal/output.h"

namespace {

// How long a vote waits for another node (or a stuck process, or a sysop's tool) to let
// go of the poll lock before the caller is told to try again.
constexpr double kVoteLockPatienceSeconds = 20;
constexpr const char* kPollBusyText =
    "The poll is busy right now. Your vote was not counted; please try again.";

void ShowPollBusy() {
  PrintAt(kPollBusyText, {.foreground = Colour::kLightRed, .row = 22, .column = 1});
  WaitForPollKey();
}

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

// Between tries for the lock the door stays a door: a hang-up (a signal that ends the
// session counts as one), the time limit and the keyboard time-out still end it.
void PauseForPollLock(double seconds) {
  Os().Sleep(seconds);
  ServiceStopSignal();
  if (!session.localMode && Os().SerialCarrierLost()) CarrierLost();
  ServiceCarrierEvent();
  UpdateTimeCounters();
  CheckTime(kernel.lastActivitySecond);
}

std::string WaitForPollKey() {
  GetInput(
      {.maxLength = 1, .timeLimit = 240, .autoReturn = true, .promptRow = 22, .promptColumn = 1});
  return UpperCase(kernel.inputResult);
}

int BallotChoice(const std::string& key) {
  // A single key gives 1 to 9; the key 0 stands for the tenth picture when there is one.
  if (key == "0") return ballot.pictureCount >= 10 ? 10 : 0;
  return ToInt16(NumericValue(key));
}

void CastVote() {
  // A caller with no name left once control characters are gone may look but not vote:
  // an empty line in the voter list would bar nobody and count for nobody.
  if (session.userName.empty() || HasVoted(session.userName)) {
    ShowAlreadyVoted();
    return;
  }
  DisplayTextFile("vote5.rip");
  int picture = RunBallot();
  if (picture == 0) return;
  switch (RecordVote(picture, session.userName, kVoteLockPatienceSeconds, PauseForPollLock)) {
    case VoteResult::kCounted:
      DisplayTextFile("vote7.rip");
      WaitForPollKey();
      return;
    case VoteResult::kAlreadyVoted:
      ShowAlreadyVoted();  // the same name voted on another node meanwhile
      return;
    case VoteResult::kBusy:
      ShowPollBusy();
      return;
  }
}
