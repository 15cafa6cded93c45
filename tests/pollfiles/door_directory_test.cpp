#include <sys/stat.h>

#include "kernel/door_directory_rule.h"
#include "kernel/kernel.h"
#include "pollfiles/poll_files.h"
#include "tests/support/door_test.h"

namespace {

using DoorDirectoryTest = DoorTest;

constexpr const char* kNotDoor = "not a door directory: no sysop.cfg / votes.dat here";

// One rule for the door, tallyset and the door's diagnostics: any of the poll's picture
// list, tallies or voter list makes a door directory, in any letter case.
TEST_F(DoorDirectoryTest, AnyOfThePollsListsMakesADoorDirectory) {
  ASSERT_EQ(mkdir("door", 0755), 0);
  EXPECT_EQ(DoorDirectoryProblem("door"), kNotDoor);
  WriteFile("door/ldisplay.dat", "-1\r\n");
  EXPECT_EQ(DoorDirectoryProblem("door"), kNotDoor) << "the setting alone is no poll";
  for (const char* name : {"SYSOP.CFG", "votes.dat", "Voters.Dat"}) {
    WriteFile(std::string("door/") + name, "");
    EXPECT_EQ(DoorDirectoryProblem("door"), "") << name;
    EXPECT_EQ(DoorDirectoryProblem("door/"), "") << name;
    ASSERT_EQ(std::remove((std::string("door/") + name).c_str()), 0);
  }
}

// The kernel knows no door directory of its own: without the rule handed down it gives no
// hint where the door should have been started.
TEST_F(DoorDirectoryTest, KernelHintFollowsTheRuleHandedDown) {
  ASSERT_EQ(mkdir("doors", 0755), 0);
  WriteFile("doors/voters.dat", "NOBODY\r\n");
  kernel.configPath = "doors/tallymo.cfg";
  EXPECT_EQ(WrongDirectoryHint(),
            "; the current directory holds none of the poll's files, but the configuration "
            "file's directory doors/ does: start the door there");
  SetDoorDirectoryRule(nullptr);
  EXPECT_EQ(WrongDirectoryHint(), "");
}

}  // namespace
