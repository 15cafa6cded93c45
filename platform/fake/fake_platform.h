// The scripted platform for tests: caller bytes and local keys queued at chosen times on
// a fake clock that moves only when the door sleeps or waits, and everything the door
// sends recorded.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

class FakePlatform : public Platform {
 public:
  FakePlatform();

  // --- script ---
  // Sets the clock (seconds are whole; fractions of Sleep are carried internally).
  void SetTime(int year, int month, int day, int hour, int minute, int second);
  // Caller bytes / local keys that arrive once the clock reaches `atSecondFromNow`
  // seconds after the current time (0 = already waiting).
  void CallerSends(const std::string& bytes, double atSecondFromNow = 0);
  void LocalKey(const std::string& key, double atSecondFromNow = 0);  // one PC key
  void HangUpAt(double atSecondFromNow);                              // the carrier drops then
  void HangUpWhileSending();  // the next SerialSend loses the carrier midway
  void SetEnv(const std::string& name, const std::string& value);
  void FailOpenAsFossil();  // SerialOpen in fossil mode answers 0
  // What ConnectToHost answers: a descriptor, or -1 (refused).
  int connectAnswer = -1;

  // --- record ---
  std::string sent;                // every byte handed to SerialSend, in order
  std::vector<std::string> sends;  // one entry per SerialSend call
  int opens = 0, closes = 0, bells = 0, shells = 0;
  double sleptSeconds = 0;               // total of all Sleep calls
  int waits = 0;                         // WaitForInput calls
  std::vector<std::string> diagnostics;  // every Diagnostic line, in order
  std::vector<std::string> connects;     // "host:port" of every ConnectToHost
  bool linkOpen = false;
  int stallLimit = 0;  // what the door last named as the caller's stall limit
  // The console the door offered to viewers: its node ("" until ServeConsole) and status.
  std::string servedNode;
  std::function<NodeStatus()> servedStatus;
  bool localKeyboard = true;  // false: a door with no sysop's keyboard
  SerialSettings lastOpen;
  LinkChoice link;
  double Elapsed() const { return elapsed_; }  // seconds since the fake was made

  // --- Platform ---
  LocalTime Now() override;
  void Sleep(double seconds, bool keyEndsWait = false) override;
  void WaitForInput() override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  void ChooseLink(const LinkChoice& choice) override;
  int ConnectToHost(const std::string& host, int port, std::string& why) override;
  int SerialOpen(const SerialSettings& settings) override;
  void SerialClose() override;
  void SerialSend(std::string_view bytes) override;
  int SerialReadByte() override;
  bool SerialCarrierLost() override;
  bool TakeCarrierLossEvent() override;
  void SetCallerStallLimit(int seconds) override { stallLimit = seconds; }
  ConsoleScreen& Screen() override { return screen_; }
  std::string ReadLocalKey() override;
  bool HasLocalKeyboard() override { return localKeyboard || !localKeys_.empty(); }
  void Bell() override { ++bells; }
  void RunShell() override { ++shells; }
  void ServeConsole(const std::string& node, std::function<NodeStatus()> status) override {
    servedNode = node;
    servedStatus = std::move(status);
  }
  void RestoreTerminal() override {}
  void Diagnostic(const std::string& line) override { diagnostics.push_back(line); }

 private:
  struct Arrival {
    double at;
    bool local;
    std::string bytes;
  };
  void Advance(double seconds);
  void Deliver();
  bool InputWaiting() const;
  double NextArrival() const;

  ConsoleScreen screen_;
  double start_ = 0;  // seconds since midnight of the start date
  double elapsed_ = 0;
  LocalTime base_;
  std::deque<Arrival> script_;
  std::string callerBuffer_;
  std::deque<std::string> localKeys_;
  std::map<std::string, std::string> env_;
  double hangUpAt_ = -1;
  bool hangUpWhileSending_ = false;
  bool carrierLost_ = false;
  bool carrierEvent_ = false;
  bool fossilFails_ = false;
};
