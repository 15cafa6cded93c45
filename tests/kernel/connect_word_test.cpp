// -C<port> / -C<host>:<port>: the door connects to a host that waits for it.
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "tests/support/door_test.h"

namespace {

using ConnectWordTest = DoorTest;

TEST_F(ConnectWordTest, ConnectionBecomesTheSocketLink) {
  struct {
    std::vector<std::string> words;
    std::string target;
    LinkKind kind;
  } cases[] = {
      {{"tallymo.cfg", "-C2000"}, "127.0.0.1:2000", LinkKind::kTelnetSocket},
      {{"tallymo.cfg", "-cbbs.local:23", "-RAW"}, "bbs.local:23", LinkKind::kRawSocket},
      {{"tallymo.cfg", "-C[::1]:65535"}, "::1:65535", LinkKind::kTelnetSocket},
      {{"tallymo.cfg", "-C:4000"}, "127.0.0.1:4000", LinkKind::kTelnetSocket},
      {{"tallymo.cfg", "-H5", "-C2000"}, "127.0.0.1:2000", LinkKind::kTelnetSocket},
  };
  fake.connectAnswer = 9;
  for (const auto& c : cases) {
    // Both resets keep the cases apart: the link choice lives in the global kernel, and the fake
    // collects its connects.
    ResetKernel();
    fake.connects.clear();
    SetCommandLine(c.words);
    ApplyCommandLineOptions();
    EXPECT_EQ(fake.connects, std::vector<std::string>{c.target}) << c.words[1];
    EXPECT_EQ(kernel.linkChoice.kind, c.kind) << c.words[1];
    EXPECT_EQ(kernel.linkChoice.descriptor, 9) << c.words[1];
  }
}

TEST_F(ConnectWordTest, NoConnectionWhereAnotherWordDecides) {
  fake.connectAnswer = 9;
  // LOCAL as the first word, or a link word after -C2000, takes the decision away from -C2000.
  for (std::vector<std::string> words : {std::vector<std::string>{"LOCAL", "-C2000"},
                                         {"tallymo.cfg", "-C2000", "-H5"},
                                         {"tallymo.cfg", "-C2000", "-STDIO"}}) {
    ResetKernel();
    SetCommandLine(words);
    ApplyCommandLineOptions();
    EXPECT_NE(kernel.linkChoice.descriptor, 9) << words.back();
  }
  // The list is not cleared between cases, so this one check after the loop covers all three.
  EXPECT_TRUE(fake.connects.empty());
}

// Without the connection there is no caller: one line for the sysop, and the run ends
// before anything is shown or any file is touched.
TEST_F(ConnectWordTest, FailedConnectionEndsTheRunWithADiagnostic) {
  // connectAnswer is not set here, and port 2000 is refused. A port that is out of range or no
  // number is reported as port 0.
  struct {
    std::string word, diagnostic;
  } cases[] = {
      {"-C2000", "caller link -C2000: cannot connect to 127.0.0.1:2000: Connection refused"},
      {"-C0", "caller link -C0: cannot connect to 127.0.0.1:0: not a port from 1 to 65535"},
      {"-Chost:99999",
       "caller link -Chost:99999: cannot connect to host:0: not a port from 1 "
       "to 65535"},
      {"-Cx", "caller link -Cx: cannot connect to 127.0.0.1:0: not a port from 1 to 65535"},
  };
  for (const auto& c : cases) {
    fake.diagnostics.clear();
    SetCommandLine({"tallymo.cfg", c.word});
    ExpectExit([] { ApplyCommandLineOptions(); });
    EXPECT_EQ(fake.diagnostics, std::vector<std::string>{c.diagnostic});
  }
  // Only -C2000 got as far as a connect; the three bad ports were turned down before one was
  // tried.
  EXPECT_EQ(fake.connects, std::vector<std::string>{"127.0.0.1:2000"});
  EXPECT_EQ(fake.Screen().Dump().find_first_not_of(" \n"), std::string::npos);
}

}  // namespace
