// ldisplay.dat read by the door and by tallyset: one rule, -1 shows the session on the local
// screen and every other number blanks it.
#include <gtest/gtest.h>

#include "base/fault.h"
#include "poll/ballot.h"
#include "session/session.h"
#include "setup/setup_files.h"
#include "tests/setup/setup_fixture.h"

namespace {

struct DisplayCase {
  const char* name;
  const char* line;
  bool shown;
};

constexpr DisplayCase kValues[] = {
    {"MinusOne", "-1", true}, {"Zero", "0", false},          {"One", "1", false},
    {"Two", "2", false},      {"LeadingBlank", " -1", true}, {"NoNumber", "abc", false},
};

class LocalDisplayTest : public SetupTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(LocalDisplayTest, DoorAndTallysetReadTheSame) {
  WriteFile("ldisplay.dat", GetParam().line + std::string("\r\n"));
  session.localDisplay = !GetParam().shown;
  ReadLocalDisplaySetting();
  EXPECT_EQ(session.localDisplay, GetParam().shown) << "the door";
  EXPECT_EQ(ReadLocalDisplay(), GetParam().shown) << "tallyset";
}

INSTANTIATE_TEST_SUITE_P(Values, LocalDisplayTest, ::testing::ValuesIn(kValues),
                         [](const auto& info) { return std::string(info.param.name); });

// A number no 16-bit field holds stops the door with the file's error; tallyset, which
// only toggles the setting, reads it as off.
TEST_F(SetupTest, LocalDisplayBeyondSixteenBits) {
  WriteFile("ldisplay.dat", "99999\r\n");
  try {
    ReadLocalDisplaySetting();
    ADD_FAILURE() << "the door read 99999";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.code, kOverflow);
    EXPECT_STREQ(fault.file, "ldisplay.dat");
  }
  EXPECT_FALSE(ReadLocalDisplay());
}

}  // namespace
