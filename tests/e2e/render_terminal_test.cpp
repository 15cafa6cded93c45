// tallymo --render on a terminal: it asks the terminal whether it draws sixel graphics and
// sizes the half-block picture to the terminal's width.
#include <gtest/gtest.h>

#include "tests/support/door_process.h"

namespace {

constexpr char kHalfBlock[] = "\xE2\x96\x80";

std::unique_ptr<DoorProcess> Render(int columns, const std::string& locale) {
  DoorLaunch launch;
  launch.binary = TALLYMO_BINARY;
  launch.workDir = TALLYMO_SOURCE_DIR "/door";
  launch.args = {"--render", "vote5.rip"};
  launch.link = CallerLink::kSysopTerminal;
  launch.terminalRows = 25;
  launch.terminalColumns = columns;
  launch.setEnv = {{"LC_ALL", locale}};
  return std::make_unique<DoorProcess>(launch);
}

// The terminal's answer to the query, once it is asked.
void Answer(DoorProcess& render, const std::string& attributes) {
  ASSERT_TRUE(render.WaitFor("\x1b[c", 10)) << render.Received() << render.ErrorOutput();
  ASSERT_TRUE(render.Send("\x1b[?" + attributes + "c"));
}

TEST(RenderTerminalTest, SixelWhenTheTerminalSaysSo) {
  auto render = Render(80, "C");
  Answer(*render, "62;4;22");
  EXPECT_EQ(render->WaitExit(10), 0);
  EXPECT_NE(render->Unread().find("\x1bPq\"1;1;640;350"), std::string::npos);
}

TEST(RenderTerminalTest, HalfBlocksAtTheTerminalsWidthOrTextOnAPlainOne) {
  auto wide = Render(120, "C.UTF-8");
  Answer(*wide, "62;22");
  EXPECT_EQ(wide->WaitExit(10), 0);
  std::string_view out = wide->Unread();
  std::string_view firstRow = out.substr(0, out.find("\r\n"));
  size_t blocks = 0;
  for (size_t at = firstRow.find(kHalfBlock); at != firstRow.npos;
       at = firstRow.find(kHalfBlock, at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(blocks, 120u);

  auto plain = Render(80, "C");
  Answer(*plain, "62;22");
  EXPECT_EQ(plain->WaitExit(10), 0);
  EXPECT_NE(plain->Unread().find("11 mouse fields"), std::string::npos) << plain->Unread();
}

}  // namespace
