// A door killed at the rename of its drop file's write-back leaves its temporary in the
// BBS's node folder; the next door writing that drop file clears it away.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_fixture.h"

namespace {

TEST_F(E2eTest, NextWriteBackRemovesADeadDoorsTemporary) {
  caller.nodeDir = "node1";
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  auto door = Start();
  std::string temporary = "node1/.DOOR.SYS.tmp-" + std::to_string(gone);
  dir.Write(temporary, "half a drop file");
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
  EXPECT_FALSE(dir.Exists(temporary));
  EXPECT_EQ(DoorSysProblem(dir.Read("node1/DOOR.SYS"), caller), "");
}

}  // namespace
