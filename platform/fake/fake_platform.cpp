/*
 * Simulates the clock, the serial line and the local keyboard in memory, so no call takes real
 * time. Queued input goes into one list sorted by time; Deliver moves what is due into the
 * caller's buffer or the key queue, which the read methods drain. Time moves only through Advance,
 * called by Sleep and WaitForInput, and each step ends in a delivery. Losing the carrier stops
 * later caller bytes from being buffered, but those already there stay readable.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDay = 86400;

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

// The calendar date `days` after (or before) the date in `t`.
void AddDays(LocalTime& t, int days) {
  // One day at a time, so month lengths and leap years fall out: 28 February 1996 plus 2 passes
  // the 29th and lands on 1 March.
  for (; days > 0; --days) {
    if (++t.day <= DaysInMonth(t.year, t.month)) continue;
    t.day = 1;
    if (++t.month > 12) {
      t.month = 1;
      ++t.year;
    }
  }
  for (; days < 0; ++days) {
    if (--t.day >= 1) continue;
    if (--t.month < 1) {
      t.month = 12;
      --t.year;
    }
    // The month must have stepped back first: 1 March 1996 minus 1 takes its day, 29, from
    // February.
    t.day = DaysInMonth(t.year, t.month);
  }
}
}  // namespace

FakePlatform::FakePlatform() {
  SetTime(1996, 3, 12, 14, 5, 9);
}

void FakePlatform::SetTime(int year, int month, int day, int hour, int minute, int second) {
  base_ = LocalTime{year, month, day, 0, 0, 0};
  // Taking off the time already elapsed makes Now() answer the given time at this moment, while
  // Elapsed() and the queued arrivals keep their own scale. At 100 seconds elapsed, 14:05:09
  // (50709) stores 50609.
  start_ = hour * 3600 + minute * 60 + second - elapsed_;
}

LocalTime FakePlatform::Now() {
  double total = start_ + elapsed_;
  int whole = static_cast<int>(std::floor(total));
  // A total of 86405 is one day on with 5 seconds left, so 00:00:05 on the next date.
  int dayOffset = static_cast<int>(std::floor(whole / kDay));
  int seconds = whole - static_cast<int>(dayOffset * kDay);
  LocalTime t = base_;
  AddDays(t, dayOffset);
  t.hour = seconds / 3600;
  t.minute = seconds / 60 % 60;
  t.second = seconds % 60;
  return t;
}

void FakePlatform::CallerSends(const std::string& bytes, double at) {
  script_.push_back({elapsed_ + at, false, bytes});
  // The sort is stable, so input due at the same time arrives in the order it was queued.
  std::stable_sort(script_.begin(), script_.end(),
                   [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
  Deliver();
}

void FakePlatform::LocalKey(const std::string& key, double at) {
  script_.push_back({elapsed_ + at, true, key});
  std::stable_sort(script_.begin(), script_.end(),
                   [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
  Deliver();
}

void FakePlatform::HangUpAt(double at) {
  hangUpAt_ = elapsed_ + at;
  Deliver();
}

void FakePlatform::HangUpWhileSending() {
  hangUpWhileSending_ = true;
}
void FakePlatform::SetEnv(const std::string& name, const std::string& value) {
  env_[name] = value;
}
void FakePlatform::FailOpenAsFossil() {
  fossilFails_ = true;
}

void FakePlatform::Deliver() {
  // The tolerance covers rounding when Advance adds a difference that should land exactly on an
  // arrival.
  while (!script_.empty() && script_.front().at <= elapsed_ + 1e-9) {
    Arrival a = script_.front();
    script_.pop_front();
    if (a.local) {
      localKeys_.push_back(a.bytes);
    } else if (!carrierLost_) {
      callerBuffer_ += a.bytes;
    }
  }
  // Checked after the queue, so bytes due in the same step as the hang-up still get through.
  if (hangUpAt_ >= 0 && hangUpAt_ <= elapsed_ + 1e-9) carrierLost_ = true;
}

void FakePlatform::Advance(double seconds) {
  elapsed_ += seconds;
  Deliver();
}

bool FakePlatform::InputWaiting() const {
  return !callerBuffer_.empty() || !localKeys_.empty() || carrierLost_;
}

double FakePlatform::NextArrival() const {
  double next = script_.empty() ? 1e18 : script_.front().at;
  // A hang-up that has happened must not count, or the loop in Sleep would keep advancing by
  // nothing.
  if (hangUpAt_ >= 0 && !carrierLost_) next = std::min(next, hangUpAt_);
  return next;
}

void FakePlatform::Sleep(double seconds, bool keyEndsWait) {
  // The full request is counted even when a key cuts the wait short: a 10-second sleep ended at 3
  // still adds 10.
  sleptSeconds += seconds;
  double end = elapsed_ + seconds;
  if (keyEndsWait) {
    while (localKeys_.empty() && NextArrival() < end) Advance(NextArrival() - elapsed_);
    if (!localKeys_.empty()) return;
  }
  Advance(end - elapsed_);
}

void FakePlatform::WaitForInput() {
  ++waits;
  if (InputWaiting()) return;
  double total = start_ + elapsed_;
  // The wait ends at the next whole clock second at the latest; the small addition stops a total
  // just under a second from giving a near-zero step.
  double nextSecond = std::floor(total + 1e-9) + 1 - start_;
  Advance(std::min(nextSecond, NextArrival()) - elapsed_);
}

std::optional<std::string> FakePlatform::GetEnv(const std::string& name) {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

int FakePlatform::ConnectToHost(const std::string& host, int port, std::string& why) {
  connects.push_back(host + ":" + std::to_string(port));
  if (connectAnswer < 0) why = "Connection refused";
  return connectAnswer;
}

void FakePlatform::ChooseLink(const LinkChoice& choice) {
  link = choice;
}

int FakePlatform::SerialOpen(const SerialSettings& settings) {
  ++opens;
  linkOpen = true;
  lastOpen = settings;
  if (settings.fossil) return fossilFails_ ? 0 : kFossilPresent;
  return settings.irq;
}

void FakePlatform::SerialClose() {
  ++closes;
  linkOpen = false;
}

void FakePlatform::SerialSend(std::string_view bytes) {
  sends.emplace_back(bytes);
  if (carrierLost_) {
    carrierEvent_ = true;  // sending on a dead line is how the link notices the drop
    return;
  }
  if (hangUpWhileSending_) {
    hangUpWhileSending_ = false;
    // Half the bytes, rounded down, get out before the drop: 2 of 5.
    sent.append(bytes.substr(0, bytes.size() / 2));
    carrierLost_ = true;
    carrierEvent_ = true;
    return;
  }
  sent.append(bytes);
}

int FakePlatform::SerialReadByte() {
  // An empty buffer reads as 0, just like a NUL byte from the caller, so the result alone does not
  // tell them apart.
  if (callerBuffer_.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(callerBuffer_.front());
  callerBuffer_.erase(0, 1);
  return c;
}

bool FakePlatform::SerialCarrierLost() {
  return carrierLost_;
}

bool FakePlatform::TakeCarrierLossEvent() {
  // Reading the event clears it, so one drop noticed by a send is reported once, while
  // SerialCarrierLost stays true.
  bool event = carrierEvent_;
  carrierEvent_ = false;
  return event;
}

std::string FakePlatform::ReadLocalKey() {
  if (localKeys_.empty()) return "";
  std::string key = localKeys_.front();
  localKeys_.pop_front();
  return key;
}
