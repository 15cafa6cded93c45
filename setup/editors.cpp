// The picture-list editor and the door-configuration editor: each works on its own copy
// of its file, read fresh on entry, and writes only when the save item is chosen.
#include <string>

#include "platform/files.h"
#include "setup/menu.h"
#include "setup/screens.h"
#include "setup/setup_files.h"

namespace {

constexpr int kPictureSave = 12, kPictureNoSave = 13;
constexpr int kConfigSave = 5, kConfigNoSave = 6;

// Two blanks, then forty positions marked every ten, so the answer typed after ": "
// starts under its first position.
constexpr const char* kRuler = "  .........1.........2.........3.........4";

std::string PictureLabel(int screen) {
  std::string item = std::to_string(screen + 1);
  return (item.size() < 2 ? " " : "") + item + ".] Screen " + std::to_string(screen) + ": ";
}

void ShowPictureList(SetupConsole& console, const PictureList& list) {
  console.ClearScreen();
  console.WriteLine(" 1.] Total Screens: " + PrintedNumber(list.count));
  for (int n = 1; n <= kPollPictures; ++n) {
    console.WriteLine(PictureLabel(n) + list.descriptions[n] + "  " + list.fileNames[n]);
  }
  console.WriteLine("12.] Quit and Save");
  console.WriteLine("13.] Quit and NO Save");
  console.WriteLine("");
}

void ChangeScreen(SetupConsole& console, PictureList& list, int screen) {
  console.WriteLine("Enter the new description (40 characters max):");
  console.WriteLine(kRuler);
  list.descriptions[screen] = Description(console.AskText(": "));
  console.WriteLine("");
  list.fileNames[screen] = console.AskText("Enter the DOS filename of the screen: ");
  // Only a file counts: a folder or a device under the name is no picture.
  if (IsPlainFile(list.fileNames[screen])) return;
  console.WriteLine("FILE NOT FOUND!!!");
  console.AskEnter("PRESS [ENTER]");
  list.descriptions[screen] = Description("");
  list.fileNames[screen].clear();
}

// True when the file was written; otherwise the sysop is told and stays in the editor.
bool Saved(SetupConsole& console, const char* name, FileError error) {
  if (error == 0) return true;
  console.WriteLine(std::string(name) + " could not be saved: " + FileErrorText(error) + ".");
  console.AskEnter("Press [ENTER]");
  return false;
}

const char* const kConfigLabels[] = {
    "1.] PATH/CALLER info file: ",
    "2.]              BBS Name: ",
    "3.]      Sysop First Name: ",
    "4.]       Sysop Last Name: ",
};
const char* const kConfigPrompts[] = {
    "PATH/FILENAME of caller drop file: ",
    "BBS Name: ",
    "Sysop's first name: ",
    "Sysop's last name: ",
};

void ShowDoorConfig(SetupConsole& console, const DoorConfig& config) {
  console.ClearScreen();
  for (size_t i = 0; i < config.lines.size(); ++i) {
    console.WriteLine(kConfigLabels[i] + config.lines[i]);
  }
  console.WriteLine("5.] Quit and Save");
  console.WriteLine("6.] Quit and NO Save");
  console.WriteLine("");
}

bool LeftUnsaved(ScreenResult result) {
  return result == ScreenResult::kUnreadable || result == ScreenResult::kFailed;
}

// The menu and ballot follow the list just saved; the sysop hears of a screen left as it
// was, and waits to read it.
void RewritePictureScreens(SetupConsole& console, double count) {
  bool told = false;
  for (const ScreenOutcome& outcome : WritePictureScreens(ListedPictures(count))) {
    std::string note = ScreenNote(outcome);
    if (note.empty()) continue;
    console.WriteLine(note);
    told = true;
    if (LeftUnsaved(outcome.result)) console.NoteUnsaved();
  }
  if (told) console.AskEnter("Press [ENTER]");
}

// An editor's save that failed and was not made good before the editor was left (without
// saving, or at the end of input) is a change not saved.
class SaveAttempts {
 public:
  explicit SaveAttempts(SetupConsole& console) : console_(console) {}
  ~SaveAttempts() {
    if (failed_) console_.NoteUnsaved();
  }
  SaveAttempts(const SaveAttempts&) = delete;
  SaveAttempts& operator=(const SaveAttempts&) = delete;
  bool Note(bool saved) {
    failed_ = !saved;
    return saved;
  }

 private:
  SetupConsole& console_;
  bool failed_ = false;
};

}  // namespace

void EditPictureList(SetupConsole& console) {
  PictureList list = ReadPictureList();
  SaveAttempts saves(console);
  for (;;) {
    ShowPictureList(console, list);
    double item = console.AskNumber("What number item to change ---> ");
    if (item == 1) {
      // The door shows at most ten pictures; a negative count would show none.
      list.count = static_cast<float>(
          console.AskNumberIn("Enter the total number of screens: ", 0, kPollPictures));
    }
    for (int screen = 1; screen <= kPollPictures; ++screen) {
      if (item == screen + 1) ChangeScreen(console, list, screen);
    }
    if (item == kPictureSave && saves.Note(Saved(console, "sysop.cfg", SavePictureList(list)))) {
      RewritePictureScreens(console, list.count);
      return;
    }
    if (item == kPictureNoSave) return;
  }
}

void EditDoorConfig(SetupConsole& console) {
  DoorConfig config = ReadDoorConfig();
  SaveAttempts saves(console);
  for (;;) {
    ShowDoorConfig(console, config);
    double item = console.AskNumber("What number to change ---> ");
    for (size_t i = 0; i < config.lines.size(); ++i) {
      if (item == static_cast<double>(i + 1)) config.lines[i] = console.AskText(kConfigPrompts[i]);
    }
    if (item == kConfigSave && saves.Note(Saved(console, "tallymo.cfg", SaveDoorConfig(config)))) {
      return;
    }
    if (item == kConfigNoSave) return;
  }
}
