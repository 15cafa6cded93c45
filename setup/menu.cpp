/*
 * Runs the numbered main menu in a loop and carries out two of its items, the reset and the local
 * display switch, while the editors are called from elsewhere. Each item returns to the loop,
 * which then draws the menu afresh. Failures the items handle themselves are shown and noted on
 * the console, whose record decides the program's exit code; a SetupProblem passes through to the
 * caller.
 */
#include "setup/menu.h"

#include "setup/reset.h"
#include "setup/setup_files.h"

namespace {

void ShowMainMenu(SetupConsole& console) {
  console.ClearScreen();
  for (const char* line : {"MAIN MENU:", "", "1.] Reset the door.",
                           "2.] Setup your SYSOP.CFG file.", "3.] Setup your TALLYMO.CFG file.",
                           "4.] Turn Local Display ON or OFF during play.", "5.] QUIT.", ""}) {
    console.WriteLine(line);
  }
}

// The sysop learns why the menu seems to hang while a node counts a vote.
std::function<void(double)> NoticingPause(SetupConsole& console, const SetupWorld& world) {
  // The closure holds references to console and world, so it must not outlive the reset it is made
  // for. Its own flag limits the notice to the first pause.
  return [&console, &world, told = false](double seconds) mutable {
    if (!told) console.WriteLine("Waiting for the poll's lock (tallymo.lck)...");
    told = true;
    world.pause(seconds);
  };
}

}  // namespace

void RunSetupMenu(SetupConsole& console, const SetupWorld& world) {
  try {
    for (;;) {
      ShowMainMenu(console);
      double selection = console.AskNumber("Enter your selection---> ");
      // An answer that equals none of the five numbers, such as 7 or 2.5, does nothing and the
      // menu is shown again.
      if (selection == 1) ResetDoor(console, world);
      if (selection == 2) EditPictureList(console);
      if (selection == 3) EditDoorConfig(console);
      if (selection == 4) ToggleLocalDisplay(console);
      if (selection == 5) break;
    }
  } catch (const EndOfInput&) {
    // No more answers can come: leave as QUIT does, writing nothing that is not saved.
  }
  console.RestoreColours();
}

void ResetDoor(SetupConsole& console, const SetupWorld& world) {
  console.ClearScreen();
  std::string refused = NotADoorDirectory();
  ResetOutcome outcome = refused.empty() ? ResetPoll(world.now(), NoticingPause(console, world))
                                         : ResetOutcome{false, refused + ".", ""};
  if (outcome.done) {
    console.AskEnter("Door Reset -- Press [ENTER]");
    return;
  }
  console.NoteUnsaved();
  console.WriteLine("The door was not reset: " + outcome.reason);
  console.AskEnter("Press [ENTER]");
}

void ToggleLocalDisplay(SetupConsole& console) {
  console.ClearScreen();
  // The new state is the opposite of the stored one, and it is announced only after the save has
  // succeeded.
  bool shown = !ReadLocalDisplay();
  if (FileError error = SaveLocalDisplay(shown)) {
    console.NoteUnsaved();
    console.WriteLine("ldisplay.dat could not be written: " + FileErrorText(error) + ".");
  } else {
    console.WriteLine(std::string("Local display now toggled ") + (shown ? "ON" : "OFF") +
                      " when a remote user enters");
    console.WriteLine("the door!.");
    console.WriteLine("");
  }
  console.AskEnter("Press [ENTER]");
}
