// A door directory with the poll's files for the poll tests: a picture list, zero
// tallies, the voter list after a reset, and screen and picture files whose whole
// content is a marker such as {vote5} or {pic2}, so a test can read off which screens
// reached the caller and in what order.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "poll/ballot.h"
#include "session/session.h"
#include "tests/support/door_process.h"
#include "tests/support/door_test.h"

class PollTest : public DoorTest {
 protected:
  // sysop.cfg with `count` as line 1 and pictures "Picture n" in files "picn.rip".
  void WritePollFiles(const std::string& count) {
    std::string config = count + "\r\n";
    for (int n = 1; n <= 10; ++n) config += "Picture " + std::to_string(n) + "\r\n";
    for (int n = 1; n <= 10; ++n) config += "pic" + std::to_string(n) + ".rip\r\n";
    WriteFile("sysop.cfg", config);
    WriteFile("votes.dat", VotesText({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    WriteFile("voters.dat", "NOBODY\r\n");
    WriteFile("ldisplay.dat", "-1\r\n");
    for (int n : {1, 2, 4, 5, 6, 7, 9}) {
      std::string name = "vote" + std::to_string(n);
      WriteFile(name + ".rip", "{" + name + "}\r\n");
    }
    for (int n = 1; n <= 10; ++n) {
      WriteFile("pic" + std::to_string(n) + ".rip", "{pic" + std::to_string(n) + "}");
    }
  }

  // The session a remote caller has once the start-up is done, the ballot loaded.
  void BeRemoteCaller(const std::string& name) {
    BeAnsiCaller(true);
    session.keyboardTimeout = 240;
    session.userName = name;
    session.nodeNumber = 1;
    LocalTime now = fake.Now();
    session.doorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
    session.logonMinute = session.doorStartMinute;
    session.minutesLeft = 60;
    session.minutesRemaining = 60;
    kernel.lastActivitySecond = SecondsOfDay();
    LoadBallot();
  }

  // The door as the BBS starts it: DOOR.SYS for `name` and tallymo.cfg naming it.
  void BeBbsCaller(const std::string& name) {
    Caller caller;
    caller.name = name;
    LocalTime now = fake.Now();
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", now.hour, now.minute);
    caller.logonTime = clock;
    WriteFile("DOOR.SYS", CrLfText(DoorSysLines(caller)));
    WriteFile("tallymo.cfg", CrLfText({dir + "/DOOR.SYS", "Test BBS", "Sam", "Sysop"}));
    SetCommandLine({"tallymo.cfg"});
  }

  // Runs the whole door and expects it to end.
  void RunDoor() {
    ExpectExit([] { RunPoll(); });
  }

  // The markers of every screen and picture the caller was sent, in order.
  std::vector<std::string> Screens() const {
    std::vector<std::string> markers;
    const std::string& sent = fake.sent;
    for (size_t at = sent.find('{'); at != std::string::npos; at = sent.find('{', at)) {
      size_t end = sent.find('}', at);
      if (end == std::string::npos) break;
      markers.push_back(sent.substr(at + 1, end - at - 1));
      at = end;
    }
    return markers;
  }

  // A file's lines without their line ends.
  std::vector<std::string> FileLines(const std::string& name) {
    std::istringstream in(ReadFile(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  static std::string VotesText(const std::vector<int>& tallies) {
    std::string text;
    for (int tally : tallies) text += std::to_string(tally) + "\r\n";
    return text;
  }

  bool SaidGoodbye() const { return fake.sent.find("Thank you for using") != std::string::npos; }
};

// The sysop's Home key: it resets the idle time without ending a key wait, so a wait can
// reach its own 240-second limit before the keyboard time-out ends the session.
inline const std::string kSysopHomeKey = std::string(1, '\0') + '\x47';
