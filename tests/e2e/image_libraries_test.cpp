// The image libraries are mapped only where a picture is made: a door talking to its
// caller with no picture for the sysop never loads libpng or libsixel.
#include <fstream>
#include <sstream>

#include "tests/e2e/e2e_fixture.h"

namespace {

std::string MappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

TEST_F(E2eTest, DoorAtTheMenuHasLoadedNoImageLibrary) {
  auto door = Start();
  ASSERT_EQ(Expect(*door, "RIP question", kRipQuestion), "") << door->ErrorOutput();
  door->Consume();
  ASSERT_TRUE(door->Send("C"));
  ASSERT_EQ(Expect(*door, "title screen", files.Wire("vote1.rip")), "");
  door->Consume();
  ASSERT_TRUE(door->Send(" "));
  ASSERT_EQ(ExpectMenu(*door, files, {}), "");
  std::string maps = MappedFiles(door->Pid());
  ASSERT_NE(maps.find("libc.so"), std::string::npos) << "the door's maps cannot be read";
  EXPECT_EQ(maps.find("libpng"), std::string::npos);
  EXPECT_EQ(maps.find("libsixel"), std::string::npos);
  EXPECT_EQ(maps.find("libz.so"), std::string::npos);
  ASSERT_TRUE(door->Send("Q"));
  EXPECT_EQ(door->WaitExit(10), 0) << door->ErrorOutput();
}

}  // namespace
