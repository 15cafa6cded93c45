/*
 * Exercises the checks the door makes while it waits: keyboard timeout, time limit, port refresh,
 * carrier loss and stop signals. The simulated clock supplies the time, and idle time is the
 * distance from kernel.lastActivitySecond to now, so tests either set that field back with IdleFor
 * or let WaitHotKey run the clock forward. Tests in which the door ends catch it with ExpectExit.
 * Those that called UseDoorSys before can then look for the drop file that was written back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "kernel/kernel.h"
#include "platform/process_signals.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/kernel/remote_caller.h"

namespace {

class WatchTest : public RemoteCallerTest {
 protected:
  // Sets the last activity back and leaves the clock alone: at 14:05:09, second 50709, IdleFor(50)
  // stores 50659.
  void IdleFor(int32_t seconds) { kernel.lastActivitySecond = SecondsOfDay() - seconds; }
  // What PrintAt sends for a centred warning in colour 12 with the bell and a new line,
  // on row `row`.
  static std::string Warning(int row, const std::string& text) {
    // The division rounds down: a text of 33 characters starts in column (80 - 33) / 2 = 23.
    int column = (80 - static_cast<int>(text.size())) / 2;
    return Shown(row, column, 12, 0, text) + "\x07" + "\r\n";
  }
};

TEST_F(WatchTest, ClockReadsSecondsOfTheDay) {
  EXPECT_EQ(SecondsOfDay(), 14 * 3600 + 5 * 60 + 9);
  fake.SetTime(1996, 3, 12, 23, 59, 59);
  EXPECT_EQ(SecondsOfDay(), 86399);
  PauseSeconds(2);
  // The count wraps at midnight: 86399, then 0, then 1.
  EXPECT_EQ(SecondsOfDay(), 1);
  EXPECT_EQ(fake.sleptSeconds, 2);
}

struct TimeoutCase {
  int16_t keyboardTimeout;
  // CheckTime writes the limit it really uses back into the session: 30 is replaced by 300, while
  // 61 is kept.
  int32_t effective;  // after CheckTime
  const char* text;
};

class KeyboardTimeoutTest : public WatchTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(KeyboardTimeoutTest, EndsTheDoorOneSecondPastTheLimit) {
  const TimeoutCase& c = GetParam();
  UseDoorSys();
  session.keyboardTimeout = c.keyboardTimeout;
  IdleFor(c.effective);
  CheckTime(kernel.lastActivitySecond);  // exactly at the limit the caller may stay
  EXPECT_EQ(session.keyboardTimeout, c.effective);
  EXPECT_EQ(fake.sent, "");

  // One second more than the test above allowed, so the limit itself still belongs to the caller.
  IdleFor(c.effective + 1);
  ExpectExit([] { CheckTime(kernel.lastActivitySecond); });
  EXPECT_TRUE(fake.sent.starts_with("\r\n\r\n" + Warning(3, c.text))) << fake.sent;
  EXPECT_EQ(fake.sleptSeconds, 3);
  EXPECT_FALSE(DropFileLines().empty());
}

// The idle times tried lie outside the refresh windows at 50 to 54 and 110 to 114 seconds, so the
// three seconds slept belong to the timeout alone.
INSTANTIATE_TEST_SUITE_P(
    Limits, KeyboardTimeoutTest,
    ::testing::Values(TimeoutCase{240, 240, "Keyboard timeout after 4.0 minutes . . ."},
                      TimeoutCase{90, 90, "Keyboard timeout after 1.50 minutes . . ."},
                      TimeoutCase{61, 61, "Keyboard timeout after 1.1 minutes . . ."},
                      TimeoutCase{30, 300, "Keyboard timeout after 5.0 minutes . . ."}));

TEST_F(WatchTest, TimeRunsOutBelowTwoMinutes) {
  session.minutesRemaining = 2;
  CheckTime(kernel.lastActivitySecond);
  EXPECT_EQ(fake.sent, "");

  UseDoorSys();
  for (int16_t minutes : {1, 0}) {
    fake.sent.clear();
    // From row 4 the single line break sent first puts the warning on row 5. Both rounds reset row
    // and output, since the first leaves its own behind.
    terminal.cursorRow = 4;
    session.minutesRemaining = minutes;
    ExpectExit([] { CheckTime(kernel.lastActivitySecond); });
    EXPECT_TRUE(fake.sent.starts_with("\r\n" + Warning(5, "Sorry, but your time has expired!")))
        << minutes;
  }
  // Unlike the keyboard timeout, running out of time ends the door without a pause.
  EXPECT_EQ(fake.sleptSeconds, 0);
}

struct RefreshCase {
  int32_t timeLimit;
  int refreshes;
};

class PortRefreshTest : public WatchTest, public ::testing::WithParamInterface<RefreshCase> {};

// Refreshes at 50, 52 and 54 and at 110, 112 and 114 seconds of idle time.
TEST_P(PortRefreshTest, IdleCallerGetsRefreshesInTwoWindows) {
  // A refresh closes the port, pauses two seconds and opens it again, so the next one comes two
  // seconds later. A limit of 52 therefore sees those at 50 and 52, and 111 sees the first three
  // and the one at 110.
  WaitHotKey(GetParam().timeLimit);
  EXPECT_EQ(kernel.inputResult, "-1");
  EXPECT_EQ(fake.closes, GetParam().refreshes);
  EXPECT_EQ(fake.opens, GetParam().refreshes);
  EXPECT_EQ(fake.sleptSeconds, 2 * GetParam().refreshes);
  EXPECT_TRUE(kernel.carrierTrapArmed);
  if (fake.opens > 0) {
    EXPECT_EQ(fake.lastOpen.port, 1);
    EXPECT_FALSE(fake.lastOpen.fossil);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, PortRefreshTest,
                         ::testing::Values(RefreshCase{48, 0}, RefreshCase{50, 1},
                                           RefreshCase{52, 2}, RefreshCase{55, 3},
                                           RefreshCase{108, 3}, RefreshCase{111, 4},
                                           RefreshCase{200, 6}));

TEST_F(WatchTest, LocalSessionIsNeverRefreshed) {
  session.localMode = true;
  // 200 idle seconds would pass through both windows and refresh a remote caller six times.
  WaitHotKey(200);
  EXPECT_EQ(fake.opens + fake.closes, 0);
}

TEST_F(WatchTest, CallerBytesSurviveARefresh) {
  fake.CallerSends("q", 51);  // arrives during the pause between close and open
  WaitHotKey();
  EXPECT_EQ(kernel.inputResult, "q");
  EXPECT_EQ(fake.opens, 1);
  // The refresh runs from second 50 to 52, so the byte that came at 51 is read as soon as the port
  // is open again.
  EXPECT_EQ(fake.Elapsed(), 52);
}

TEST_F(WatchTest, RefreshThatFindsNoFossilDriverGoesOn) {
  kernel.fossilMode = 1;
  fake.FailOpenAsFossil();
  IdleFor(50);
  CheckTime(kernel.lastActivitySecond);
  EXPECT_TRUE(fake.lastOpen.fossil);
  EXPECT_EQ(kernel.fossilStatus, 0);
  EXPECT_NE(fake.sent.find("Fossil driver not initialized!"), std::string::npos);
  // Two seconds of the refresh's own pause plus five for the driver notice.
  EXPECT_EQ(fake.sleptSeconds, 7);
  EXPECT_TRUE(kernel.carrierTrapArmed);
}

TEST_F(WatchTest, RefreshThatFindsNoCarrierEndsTheDoor) {
  UseDoorSys();
  fake.HangUpAt(1);  // during the pause
  IdleFor(50);
  ExpectExit([] { CheckTime(kernel.lastActivitySecond); });
  EXPECT_FALSE(DropFileLines().empty());
}

TEST_F(WatchTest, IdleTimeAndTimeLimitCrossMidnight) {
  fake.SetTime(1996, 3, 12, 23, 59, 50);
  GiveMinutes(60);
  WaitHotKey(20);
  EXPECT_EQ(kernel.inputResult, "-1");
  // The limit of 20 ends the wait one second past it, at 00:00:11, so the count has to carry
  // across midnight.
  EXPECT_EQ(fake.Elapsed(), 21);

  UseDoorSys();
  fake.SetTime(1996, 3, 13, 23, 59, 30);
  GiveMinutes(60);
  session.keyboardTimeout = 60;
  // Elapsed time runs on from the first wait, so only the difference is compared: 61 idle seconds
  // and the three-second pause make 64.
  double start = fake.Elapsed();
  ExpectExit([this] { WaitHotKey(); });
  EXPECT_EQ(fake.Elapsed() - start, 64);  // idle 61 at 00:00:31, then the pause
}

TEST_F(WatchTest, CarrierLossRecordedWhileSendingRunsTheTrap) {
  UseDoorSys();
  fake.HangUpWhileSending();
  // Sending only records the loss; the door does not end until ServiceCarrierEvent takes the
  // event.
  fake.SerialSend("lost");
  ExpectExit([] { ServiceCarrierEvent(); });
  EXPECT_FALSE(kernel.carrierTrapArmed);  // no second run while the door ends
  EXPECT_FALSE(DropFileLines().empty());
}

TEST_F(WatchTest, CarrierLossIsNotTakenWhileDisarmedNorAfterRearming) {
  // If arming kept the old event, the second ServiceCarrierEvent would end the door for a loss
  // that happened while the trap was off.
  DisarmCarrierTrap();
  fake.HangUpWhileSending();
  fake.SerialSend("lost");
  ServiceCarrierEvent();  // disarmed: the event is not taken
  ArmCarrierTrap();       // and arming forgets it as stale
  ServiceCarrierEvent();
  EXPECT_TRUE(kernel.carrierTrapArmed);
}

TEST_F(WatchTest, CarrierLostWithTheDisplayOffShowsNothingLocally) {
  UseDoorSys();
  // Only the local message is suppressed: the drop file must still be written back.
  session.localDisplay = false;
  fake.Screen().Write("before");
  ExpectExit([] { CarrierLost(); });
  EXPECT_EQ(fake.Screen().RowText(1), "before");
  EXPECT_EQ(fake.Screen().Dump().find("Carrier lost"), std::string::npos);
  EXPECT_FALSE(DropFileLines().empty());
}

// SIGHUP, SIGTERM, SIGINT or SIGQUIT once the session stands: the carrier-loss path, so
// the drop file goes back, in a drop-file local session as well as with a caller.
TEST_F(WatchTest, StopSignalEndsTheSessionLikeACarrierLoss) {
  for (int16_t localMode : {0, 1}) {
    UseDoorSys();
    session.localMode = localMode;
    GiveMinutes(40);
    fake.sent.clear();
    // The noted signal outlives a round, so it is cleared before and after; otherwise it could end
    // the next session too. NoteSessionStarted must come before the signal, because the
    // carrier-loss path applies only once the session stands.
    ResetStopSignals();
    NoteSessionStarted();
    NoteStopSignal(SIGTERM);
    ExpectExit([this] { WaitHotKey(); });
    ResetStopSignals();
    ASSERT_GE(DropFileLines().size(), 19u) << "localMode " << localMode;
    EXPECT_EQ(DropFileLines()[18], "40");
    EXPECT_EQ(fake.sent.find("Thank you"), std::string::npos) << "no farewell";
    EXPECT_EQ(fake.Screen().RowText(10), "                   Carrier lost ... Loading Test BBS");
    // Without this the second round could pass on the file the first one wrote.
    std::remove("DOOR.SYS");
  }
}

}  // namespace
