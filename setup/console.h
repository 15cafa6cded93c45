// tallyset's console: prompts answered by whole lines from standard input, so the
// utility works on a terminal and from a script alike.
#pragma once

#include <iosfwd>
#include <string>

// Input ended: the utility acts as if QUIT was chosen.
struct EndOfInput {};

class SetupConsole {
 public:
  // `terminalOut`: output is a terminal, so clearing the screen means something.
  // `echoAnswers`: input is not a terminal, so nothing shows what was answered unless
  // the console writes it after the prompt itself.
  SetupConsole(std::istream& in, std::ostream& out, bool terminalOut, bool echoAnswers);

  void Write(const std::string& text);      // as it stands
  void WriteLine(const std::string& text);  // followed by a line end
  void ClearScreen();
  // The console's colours back to the terminal's own (light grey on black on a PC).
  void RestoreColours();

  // Number prompt: an empty answer is 0; anything else but a number is refused with
  // "Redo from start" and the prompt shown again.
  double AskNumber(const std::string& prompt);
  // The same for a field that takes only low..high: a number outside is refused too.
  double AskNumberIn(const std::string& prompt, double low, double high);
  // Text prompt: blanks at both ends dropped; a comma is refused as above unless the
  // whole answer is in double quotes, which are not kept.
  std::string AskText(const std::string& prompt);
  // Reads one answer and discards it.
  void AskEnter(const std::string& prompt);

  // A change the sysop asked for was not saved (the sysop was told why); a script learns
  // it from the exit code.
  void NoteUnsaved() { allSaved_ = false; }
  bool AllSaved() const { return allSaved_; }

 private:
  std::string ReadAnswer(const std::string& prompt);

  std::istream& in_;
  std::ostream& out_;
  bool terminalOut_;
  bool echoAnswers_;
  bool allSaved_ = true;
};

// The value of a number answer; false when the answer is not a number as a whole.
bool ParseNumberAnswer(const std::string& answer, double& value);
// The text of a text answer; false when it must be refused.
bool ParseTextAnswer(const std::string& answer, std::string& text);
