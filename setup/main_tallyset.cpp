// tallyset: the sysop's setup utility, run in the door directory.
#include <iostream>
#include <string>

#include "platform/descriptors.h"
#include "platform/host.h"
#include "platform/library_loader.h"
#include "setup/check.h"
#include "setup/menu.h"
#include "setup/preview.h"
#include "setup/reset.h"
#include "setup/results.h"
#include "setup/setup_files.h"
#include "tallymo_version.h"

namespace {

// Printed to standard output with exit code 0 when help is asked for, and to standard error with
// exit code 2 after words main does not accept.
constexpr const char* kUsage =
    "Usage: tallyset [--results[=ansi|=html] | --check [-D<path>] [-N<n>] | --reset |\n"
    "                 --version | --help]\n"
    "       tallyset --preview <n>|menu\n"
    "Run it in the door directory; every file it uses is there.\n"
    "  (no word)        the setup menu: reset, picture list, door configuration, local display\n"
    "  --results        the standings: rank, description, votes, share and bar per picture\n"
    "  --results=ansi   the same as an ANSI screen (CP437, CR LF) for a BBS bulletin\n"
    "  --results=html   the same as one web page with each picture's thumbnail (no script)\n"
    "  --check          looks the door directory over; each problem with its fix\n"
    "                   (exit code 0 when all is well, 1 otherwise); -D<path> and -N<n>\n"
    "                   as the BBS passes them to the door\n"
    "  --reset          resets the poll without the menu, the ended round kept in history/\n"
    "                   (exit code 0 when done, 1 when not, with the reason)\n"
    "  --preview <n>    draws picture n as a RIP caller sees it (sixel graphics, half-block\n"
    "                   characters or, with TALLYMO_GRAPHICS=off, a text summary)\n"
    "  --preview menu   the same for the picture menu with today's counts\n"
    "  --version        prints the version\n"
    "  --help           this text\n";

int RunMenu() {
  // Output and input are tested separately, since either may be redirected while the other is
  // still a terminal.
  SetupConsole console(std::cin, std::cout, StandardOutputIsTerminal(), !StandardInputIsTerminal());
  try {
    RunSetupMenu(console, SetupWorld{HostLocalTime, HostPause});
  } catch (const SetupProblem& problem) {
    // A SetupProblem leaves RunSetupMenu before it reaches its own RestoreColours, so the colours
    // are put back here before the message is printed.
    console.RestoreColours();
    std::cerr << "tallyset: " << problem.what << "\n";
    return 1;
  }
  // A script learns that a change it asked for was not saved.
  return console.AllSaved() ? 0 : 1;
}

int RunResults(ResultsStyle style) {
  try {
    // PollResults builds the whole text before anything is written, so a SetupProblem leaves
    // standard output empty and a redirected page or bulletin is never half a one.
    std::cout << PollResults(style, HostLocalTime()) << std::flush;
    return 0;
  } catch (const SetupProblem& problem) {
    std::cerr << "tallyset: " << problem.what << "\n";
    return 1;
  }
}

int RunCheck(const CheckWords& words) {
  std::vector<CheckProblem> problems = CheckDoorDirectory(words);
  std::cout << CheckReport(problems) << std::flush;
  // The exit code follows FailureCount and not the length of the list, so an entry it does not
  // count is still printed but leaves the code at 0.
  return FailureCount(problems) == 0 ? 0 : 1;
}

int RunReset() {
  // ResetPoll does not test the directory itself, so this must come first, before a lock is taken
  // or a journal written in the wrong place.
  if (std::string reason = NotADoorDirectory(); !reason.empty()) {
    std::cerr << "tallyset: " << reason << "\n";
    return 1;
  }
  ResetOutcome outcome = ResetPoll(HostLocalTime(), HostPause);
  if (!outcome.done) {
    // Each reason ResetPoll gives already ends in a full stop, so only the line end is added.
    std::cerr << "tallyset: the poll was not reset: " << outcome.reason << "\n";
    return 1;
  }
  std::cout << "The poll was reset; the round it ended is kept in " << outcome.historyDir << ".\n";
  return 0;
}

int RunPreview(const std::string& what) {
  try {
    std::cout << PreviewPicture(PreviewBytes(what)) << std::flush;
    return 0;
  } catch (const SetupProblem& problem) {
    std::cerr << "tallyset: " << problem.what << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallLibraryLoader();
  if (argc == 1) return RunMenu();
  std::string word = argv[1];
  // The exact argument count makes a surplus word an error: "--results extra" matches no command
  // and ends at the usage text with exit code 2.
  if (argc == 2 && word == "--results") return RunResults(ResultsStyle::kPlain);
  if (argc == 2 && word == "--results=ansi") return RunResults(ResultsStyle::kAnsi);
  if (argc == 2 && word == "--results=html") return RunResults(ResultsStyle::kHtml);
  CheckWords checkWords;
  // The words after --check are handed over as a range, which is empty when --check stands alone.
  // If ParseCheckWords refuses them, control falls through to the usage text.
  if (word == "--check" && ParseCheckWords({argv + 2, argv + argc}, checkWords)) {
    return RunCheck(checkWords);
  }
  if (argc == 2 && word == "--reset") return RunReset();
  if (argc == 3 && word == "--preview") return RunPreview(argv[2]);
  if (argc == 2 && word == "--version") {
    std::cout << "tallyset " << kTallymoVersion << "\n";
    return 0;
  }
  if (argc == 2 && (word == "--help" || word == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // Exit code 2 keeps a mistyped command apart from the 1 of a command that ran and failed.
  std::cerr << "tallyset: unknown words on the command line\n" << kUsage;
  return 2;
}
