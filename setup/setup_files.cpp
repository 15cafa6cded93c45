/*
 * Loads and saves the door's small line-based settings files. Readers go through ReadDoorFile,
 * which either returns enough lines or throws a SetupProblem, so they index the lines without
 * further checks. Savers rebuild the full list of lines and pass it to ReplaceDoorFile, reporting
 * failure by return value instead of throwing. No contents are kept between calls: a saver writes
 * what its caller hands over.
 */
#include "setup/setup_files.h"

#include <charconv>
#include <optional>

#include "base/fault.h"
#include "base/text.h"
#include "platform/folders.h"
#include "pollfiles/poll_files.h"

namespace {

const char* kPictureListRole = "the picture list";
const char* kConfigRole = "the door configuration";
std::string ConfigRemedy() {
  return "Copy the sample tallymo.cfg from " + DoorTemplate() +
         ", or create it with 4 lines: the drop file's path, the BBS name, the sysop's first "
         "name and last name.";
}
const char* kDisplayRole = "the local-display setting";
const char* kDisplayRemedy =
    "Create it holding the one line -1 (local display on) or 0 (off), for example: "
    "printf -- '-1\\r\\n' > ldisplay.dat";

// If the folder cannot be named, general words take its place and the not-found message still
// reads as a sentence.
std::string CurrentDirectory() {
  return CurrentFolder().value_or("the current directory");
}

std::string Headline(const std::string& name, const std::string& role) {
  return name + " (" + role + ")";
}

// The last line gets its line end too, and an empty list gives empty text.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  return text;
}

FileError ReplaceDoorFile(const std::string& name, const std::vector<std::string>& lines) {
  return ReplaceFile(PollFilePath(name), CrLfLines(lines));
}

}  // namespace

std::string DoorTemplate() {
  return "the door directory template (/usr/share/tallymo/door/ of the package, "
         "<prefix>/share/tallymo/door/ of a CMake install, door/ of the source tree)";
}

std::string PictureListRemedy() {
  return "Copy the sample sysop.cfg from " + DoorTemplate() +
         ", or create it with 21 lines: the picture count, ten descriptions and ten file names.";
}

// Cutting comes first, then padding: "Cat" ends up as 3 letters and 37 blanks. A second pass
// changes nothing, so loading and saving can both apply it. The width counts bytes.
std::string Description(const std::string& text) {
  std::string field = text.substr(0, kDescriptionWidth);
  field.resize(kDescriptionWidth, ' ');
  return field;
}

std::string BareNumber(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A blank stands where the minus sign would be: 3 gives " 3 " and -1 gives "-1 ".
std::string PrintedNumber(float value) {
  return (value < 0 ? "" : " ") + BareNumber(value) + " ";
}

// Codes without a fault entry, or whose entry has no setup wording, are shown by number.
std::string FileErrorText(int code) {
  const FaultTexts* texts = TextsOfFault(code);
  if (texts && texts->setupAccount) return texts->setupAccount;
  return "file access error " + std::to_string(code);
}

// The checks run from missing file to too few lines, so the message names the first cause met. A
// tallymo.cfg of 2 lines is reported as having "2 of the 4 lines it needs". Lines beyond `needed`
// are returned as well.
std::vector<std::string> ReadDoorFile(const std::string& name, size_t needed,
                                      const std::string& role, const std::string& remedy) {
  std::string headline = Headline(name, role);
  std::string path = ResolvePath(name);
  if (path.empty()) {
    throw SetupProblem{headline + " was not found in " + CurrentDirectory() + ". " + remedy};
  }
  if (!IsPlainFile(path)) throw SetupProblem{headline + " is not a regular file. " + remedy};
  ReadFailure failure;
  std::optional<std::vector<std::string>> lines = ReadTextLines(path, &failure);
  // A failed read gives its own reason in place of the remedy.
  if (!lines) throw SetupProblem{headline + " cannot be read: " + failure.reason + "."};
  if (lines->size() < needed) {
    throw SetupProblem{headline + " has " + std::to_string(lines->size()) + " of the " +
                       std::to_string(needed) + " lines it needs. " + remedy};
  }
  return *lines;
}

PictureList ReadPictureList() {
  std::vector<std::string> lines =
      ReadDoorFile("sysop.cfg", kSysopCfgLines, kPictureListRole, PictureListRemedy());
  PictureList list;
  // The count is neither rounded nor limited here, so a 2.5 in the file is still 2.5 when saved.
  list.count = static_cast<float>(NumericValue(lines[0]));
  for (int n = 1; n <= kPollPictures; ++n) {
    list.descriptions[n] = Description(lines[DescriptionLine(n)]);
    list.fileNames[n] = lines[FileNameLine(n)];
  }
  return list;
}

// Two loops, because all descriptions come before the first file name; this order must agree with
// DescriptionLine and FileNameLine. Descriptions are fitted again in case an edit changed their
// length.
FileError SavePictureList(const PictureList& list) {
  std::vector<std::string> lines = {BareNumber(list.count)};
  for (int n = 1; n <= kPollPictures; ++n) lines.push_back(Description(list.descriptions[n]));
  for (int n = 1; n <= kPollPictures; ++n) lines.push_back(list.fileNames[n]);
  return ReplaceDoorFile("sysop.cfg", lines);
}

// The 4 asked for must equal the size of config.lines: it makes the indexing and begin() + 4
// valid. A file of exactly 4 lines leaves `rest` empty.
DoorConfig ReadDoorConfig() {
  std::vector<std::string> lines = ReadDoorFile("tallymo.cfg", 4, kConfigRole, ConfigRemedy());
  DoorConfig config;
  for (size_t i = 0; i < config.lines.size(); ++i) config.lines[i] = lines[i];
  config.rest.assign(lines.begin() + 4, lines.end());
  return config;
}

// Writing `rest` back after the four lines keeps whatever else the file held.
FileError SaveDoorConfig(const DoorConfig& config) {
  std::vector<std::string> lines(config.lines.begin(), config.lines.end());
  lines.insert(lines.end(), config.rest.begin(), config.rest.end());
  return ReplaceDoorFile("tallymo.cfg", lines);
}

// The read stands outside the try, so a missing or empty file still ends in SetupProblem; only a
// Fault from the value itself means off.
bool ReadLocalDisplay() {
  std::string line = ReadDoorFile("ldisplay.dat", 1, kDisplayRole, kDisplayRemedy)[0];
  try {
    return LocalDisplayShown(line);
  } catch (const Fault&) {
    return false;  // a value the door's 16-bit field cannot take is no setting of -1
  }
}

FileError SaveLocalDisplay(bool shown) {
  return ReplaceDoorFile("ldisplay.dat", {shown ? "-1" : "0"});
}
