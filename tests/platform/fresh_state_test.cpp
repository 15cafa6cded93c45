// Every test of this binary starts from the process state of a fresh program: a test that
// opened a caller link or took a stop signal must not change how a later one's fork ends.
#include <gtest/gtest.h>

#include "platform/process_signals.h"

namespace {

class FreshProcessState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ResetStopSignals(); }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
  return true;
}();

}  // namespace
