// The door's console socket, served in-process: who may connect, what a viewer sees and
// types, and that no client (stuck, malformed or someone else's) can hold up the door.
#include "platform/console_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A client of the socket, reading with a bounded wait.
class TestClient {
 public:
  // Zeroing the address and copying at most size - 1 bytes keeps the path terminated. The result
  // of connect is stored and not asserted, because some tests run this in a thread or a child
  // process. A connect succeeds as soon as the socket listens, before the door has served
  // anything.
  explicit TestClient(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~TestClient() { close(fd_); }
  bool Connected() const { return connected_; }
  int Fd() const { return fd_; }
  void SendBytes(const std::string& bytes) {
    // Some tests write to a connection the door is about to close. MSG_NOSIGNAL turns that into an
    // ignored error; without it SIGPIPE would end the test run.
    [[maybe_unused]] ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void Send(ConsoleMessage type, const std::string& payload = "") {
    SendBytes(Frame(type, payload));
  }
  // The payload is one version byte, one purpose byte and, for a viewer with a wish, one byte
  // more.
  void Hello(uint8_t purpose, const std::string& wish = "") {
    Send(ConsoleMessage::kHello, std::string{char(kConsoleProtocolVersion), char(purpose)} + wish);
  }
  // The next frame, serving the door between reads; false at the end of the connection
  // or when nothing came.
  bool Next(ConsoleServer& server, uint8_t& type, std::string& payload) {
    for (int round = 0; round < 100; ++round) {
      // Buffered frames are handed out first, since one recv may have brought several. Only when
      // none is complete does the door get a turn and the socket a look.
      if (reader_.Next(0xFFFF, type, payload) == FrameReader::Result::kFrame) return true;
      server.Service(10);
      char buffer[8192];
      // Door and client share this thread, so a blocking read would wait for a door that cannot
      // run. A negative result means nothing yet and leads to another round; zero is the closed
      // connection.
      ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n > 0) reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
    return false;
  }
  // True once the door has closed this connection.
  bool Ended(ConsoleServer& server) {
    // Next gives false both for a closed connection and for a silent one. After the frames are
    // used up, one more recv tells them apart: 0 when closed, -1 when still open.
    uint8_t type;
    std::string payload;
    while (Next(server, type, payload)) {
    }
    char byte;
    return recv(fd_, &byte, 1, MSG_DONTWAIT) == 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  FrameReader reader_;
};

uint8_t Type(ConsoleMessage message) {
  return static_cast<uint8_t>(message);
}

// Screen columns start at 1, hence the i + 1. "menu" fills columns 1 to 4 and leaves the cursor in
// column 5.
ScreenGrid GridWithText(const std::string& text, int row) {
  ScreenGrid grid;
  for (size_t i = 0; i < text.size(); ++i) {
    grid.At(row, static_cast<int>(i) + 1) = {static_cast<unsigned char>(text[i]), 0x1E};
  }
  grid.cursorRow = row;
  grid.cursorColumn = static_cast<int>(text.size()) + 1;
  return grid;
}

// Each test starts with a served node 3 in a folder of its own. Nothing runs in the background:
// the door answers only when a test calls it, either directly or through TestClient::Next.
class ConsoleServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/tallymo-console-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // An empty string is success; otherwise the returned text is shown in the failure.
    ASSERT_EQ(server.Open(dir, "3", Status), "");
  }
  void TearDown() override {
    // Some tests have closed the server already, so Close must bear a second call.
    server.Close("bye");
    std::filesystem::remove_all(dir);
  }
  static NodeStatus Status() { return {"JOHN Q PUBLIC", 42, "picture menu"}; }

  // A viewer that holds the keyboard.
  std::unique_ptr<TestClient> Viewer(const std::string& wish = "") {
    // Takes the welcome off the connection, so the first Next of a test gives what follows it. The
    // function returns a value, which rules out ASSERT; a missing welcome is recorded and the
    // client returned all the same.
    auto client = std::make_unique<TestClient>(server.Path());
    client->Hello(kAttachPurpose, wish);
    uint8_t type = 0;
    std::string payload;
    if (!client->Next(server, type, payload) || type != Type(ConsoleMessage::kWelcome)) {
      ADD_FAILURE() << "no welcome, got type " << int(type) << " " << payload;
    }
    return client;
  }

  std::string dir;
  ConsoleServer server;
};

TEST_F(ConsoleServerTest, SocketIsPrivateAndRemovedAtClose) {
  EXPECT_EQ(server.Path(), dir + "/nodes/3.sock");
  struct stat info;
  ASSERT_EQ(stat((dir + "/nodes").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(server.Path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // The wider mask covers the set-id and sticky bits too, so the mode must be exactly 0600. lstat
  // looks at the name itself and would show a symbolic link as one.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  server.Close("done");
  EXPECT_NE(lstat((dir + "/nodes/3.sock").c_str(), &info), 0);
}

// A folder a door made goes with the last socket in it, whichever door made it; one the
// sysop made, or that still holds something, stays.
TEST_F(ConsoleServerTest, MadeNodesFolderGoesWhenLeftEmpty) {
  std::string nodes = dir + "/nodes";
  ConsoleServer second;
  ASSERT_EQ(second.Open(dir, "4", Status), "");
  server.Close("done");  // made the folder, but node 4's socket is still in it
  EXPECT_TRUE(std::filesystem::exists(nodes + "/4.sock"));
  second.Close("done");  // the last door out
  EXPECT_FALSE(std::filesystem::exists(nodes));

  ASSERT_EQ(mkdir(nodes.c_str(), 0700), 0);  // the sysop's own folder
  // The folder ends up empty as before, but this time it was there before the door opened, and so
  // it stays.
  second.Open(dir, "4", Status);
  second.Close("done");
  EXPECT_TRUE(std::filesystem::is_empty(nodes));

  // Cleared away so that the next Open has to make the folder itself.
  ASSERT_EQ(rmdir(nodes.c_str()), 0);
  ConsoleServer made;
  ASSERT_EQ(made.Open(dir, "5", Status), "");
  made.Close("done");
  EXPECT_FALSE(std::filesystem::exists(nodes));

  ASSERT_EQ(made.Open(dir, "5", Status), "");
  // The temporary stream creates the file and closes it at once.
  std::ofstream{nodes + "/notes.txt"};
  made.Close("done");
  EXPECT_TRUE(std::filesystem::exists(nodes + "/notes.txt"));
}

// The time in seconds, as the server sees it after SetClock. Tests move it by hand, so the time
// limits are checked without real waiting.
double fakeNow = 0;
double FakeClock() {
  return fakeNow;
}

// Connections that never say hello: a viewer still gets in past a full set of them, and
// each is closed once it has been silent for two seconds.
TEST_F(ConsoleServerTest, SilentConnectionsNeverKeepTheViewerOut) {
  fakeNow = 100;
  server.SetClock(FakeClock);
  std::vector<std::unique_ptr<TestClient>> silent;
  for (int n = 0; n < 8; ++n) {
    silent.push_back(std::make_unique<TestClient>(server.Path()));
    // Serving after each connect lets the door take the connections one by one, so they are
    // already in its hands when the viewer comes.
    server.Service(10);
  }
  auto viewer = Viewer();  // the ninth connection, at once
  fakeNow += 1.9;
  server.Service(10);
  char byte;
  // -1 means the connection is open with nothing to read; a closed one would give 0. At 1.9
  // seconds the limit is not yet reached.
  EXPECT_EQ(recv(silent.back()->Fd(), &byte, 1, MSG_DONTWAIT), -1) << "closed too early";
  // 1.9 + 0.1 makes the full two seconds, at which the silent connections must be gone.
  fakeNow += 0.1;
  server.Service(10);
  for (auto& client : silent) EXPECT_TRUE(client->Ended(server));
  // The viewer has been quiet for just as long, but it has said hello; a new screen reaching it
  // shows that its connection was kept.
  server.Publish(GridWithText("still here", 2));
  uint8_t type = 0;
  std::string payload;
  EXPECT_TRUE(viewer->Next(server, type, payload)) << "the viewer is never timed out";
}

TEST_F(ConsoleServerTest, TwoDoorsLeavingAtOnceLeaveNoFolder) {
  // The fixture's own socket would keep the folder in being, so it goes first.
  server.Close("done");
  std::string nodes = dir + "/nodes";
  for (int round = 0; round < 50; ++round) {
    ConsoleServer first, second;
    ASSERT_EQ(first.Open(dir, "1", Status), "");
    ASSERT_EQ(second.Open(dir, "2", Status), "");
    // One door leaves in a thread while the other leaves here, so either may be the last one out.
    // The fifty rounds give different interleavings a chance. The folder is looked at only after
    // the join, when both have finished.
    std::thread leaving([&] { first.Close("done"); });
    second.Close("done");
    leaving.join();
    ASSERT_FALSE(std::filesystem::exists(nodes)) << "round " << round;
  }
}

// A socket bound at `path` and let go without being removed, as a killed door leaves it.
void LeaveBoundSocket(const std::string& path) {
  // Closing a bound Unix socket does not remove its name from the folder. There is no listen, so a
  // connect to what is left is refused, which is how a dead socket differs from a live one.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

TEST_F(ConsoleServerTest, StaleSocketIsReplacedAndALiveOneKeepsItsName) {
  // A crashed run's socket: bound, never unlinked, nobody listening.
  ASSERT_NO_FATAL_FAILURE(LeaveBoundSocket(dir + "/nodes/5.sock"));
  ConsoleServer five;
  ASSERT_EQ(five.Open(dir, "5", Status), "");
  EXPECT_EQ(five.Name(), "5");

  ConsoleServer second, third;
  // The fixture's server is alive on "3", so the same request gets the next free suffix: 3-2, then
  // 3-3.
  ASSERT_EQ(second.Open(dir, "3", Status), "");
  ASSERT_EQ(third.Open(dir, "3", Status), "");
  EXPECT_EQ(second.Name(), "3-2");
  EXPECT_EQ(third.Name(), "3-3");
  TestClient client(second.Path());
  client.Hello(kStatusPurpose);
  uint8_t type;
  std::string payload;
  ASSERT_TRUE(client.Next(second, type, payload));
  NodeStatusText status;
  ASSERT_TRUE(DecodeStatus(payload, status));
  // The status carries the name the door really got, not the one it asked for.
  EXPECT_EQ(status.node, "3-2");

  // Something that is not a socket is never removed.
  std::ofstream{dir + "/nodes/6.sock"};
  ConsoleServer six;
  ASSERT_EQ(six.Open(dir, "6", Status), "");
  // The plain file keeps its name and the door moves on to the next, as it does for a live socket.
  EXPECT_EQ(six.Name(), "6-2");
}

// A viewer that starts the moment the name appears connects at its first try: the socket
// listens before it has its name, and no temporary of it is left beside it.
TEST_F(ConsoleServerTest, SocketListensFromTheMomentItsNameAppears) {
  std::string path = dir + "/nodes/7.sock";
  for (int round = 0; round < 200; ++round) {
    // -1 stands until the thread has tried, so a connect that failed (0) can be told from one
    // never made.
    std::atomic<int> connected{-1};
    std::thread viewer([&] {
      struct stat info;
      // The loop below spins without a pause to hit the first moment of the name; the five seconds
      // end it if the name never appears.
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (lstat(path.c_str(), &info) != 0 && std::chrono::steady_clock::now() < end) {
      }
      // No one calls Service in this test, so the connect can succeed only because the socket is
      // already listening.
      connected = TestClient(path).Connected() ? 1 : 0;
    });
    ConsoleServer seven;
    ASSERT_EQ(seven.Open(dir, "7", Status), "");
    viewer.join();
    ASSERT_EQ(connected, 1) << "round " << round;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/nodes")) {
      names.push_back(entry.path().filename());
    }
    // A directory is listed in no fixed order. Names with a leading dot are listed too, so a
    // temporary left behind would make the comparison fail.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"3.sock", "7.sock"})) << "round " << round;
  }
}

// A door killed between binding its temporary and renaming it: the node's next door
// clears the temporary of a process that is gone, and keeps a live process's.
TEST_F(ConsoleServerTest, TemporaryOfADeadDoorIsClearedAndALiveOnesStays) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // Until it is waited for, an ended child still holds its process number and would look alive.
  waitpid(gone, nullptr, 0);
  std::string nodes = dir + "/nodes/";
  std::string dead = nodes + ".5.sock.tmp-" + std::to_string(gone);
  // The parent of the test process is sure to be running, so its number stands for another live
  // door.
  std::string live = nodes + ".5.sock.tmp-" + std::to_string(getppid());
  // This number is alive too, but it is the opening door's own: a file under it can only be left
  // from an earlier process that had the same number, so it may go.
  std::string mine = nodes + ".5.sock.tmp-" + std::to_string(getpid());  // an earlier holder
  std::string otherNode = nodes + ".6.sock.tmp-" + std::to_string(gone);
  for (const std::string& path : {dead, live, mine, otherNode}) LeaveBoundSocket(path);
  ConsoleServer five;
  ASSERT_EQ(five.Open(dir, "5", Status), "");
  EXPECT_EQ(five.Path(), nodes + "5.sock");
  TestClient client(five.Path());
  EXPECT_TRUE(client.Connected());
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_FALSE(std::filesystem::exists(mine));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(otherNode));  // node 6's door clears its own
  ConsoleServer six;
  ASSERT_EQ(six.Open(dir, "6", Status), "");
  EXPECT_FALSE(std::filesystem::exists(otherNode));
}

TEST_F(ConsoleServerTest, ViewerSeesTheScreenAndItsKeysAreLocalKeys) {
  // Published before anyone is attached: the server keeps the latest screen, and a new viewer gets
  // it right after the welcome.
  server.Publish(GridWithText("Picture Description", 3));
  auto viewer = Viewer();
  ScreenGrid shown;
  uint8_t type;
  std::string payload;
  ASSERT_TRUE(viewer->Next(server, type, payload));
  ASSERT_EQ(type, Type(ConsoleMessage::kCells));
  ASSERT_TRUE(ApplyCells(payload, shown));
  // `shown` started as an empty grid, so this first message must have carried all that differs
  // from one.
  EXPECT_EQ(shown, GridWithText("Picture Description", 3));

  ScreenGrid next = GridWithText("Picture Descriptions", 3);
  server.Publish(next);
  ASSERT_TRUE(viewer->Next(server, type, payload));
  // Only the added "s" and the cursor differ. Three bytes of cursor data, four for the start and
  // length of the run and two for the cell make 9, against some 4000 bytes for all 2000 cells.
  EXPECT_LT(payload.size(), 20u) << "a change is sent as a change, not a whole screen";
  ASSERT_TRUE(ApplyCells(payload, shown));
  EXPECT_EQ(shown, next);

  // A special key is a NUL and one more byte. The explicit length is needed, since the literal
  // alone would be taken as an empty string.
  viewer->Send(ConsoleMessage::kKey, std::string("\0H", 2));
  viewer->Send(ConsoleMessage::kKey, "x");
  for (int i = 0; i < 20 && !server.KeyWaiting(); ++i) server.Service(10);
  EXPECT_EQ(server.NextKey(), std::string("\0H", 2));
  server.Service(10);
  EXPECT_EQ(server.NextKey(), "x");
}

// A viewer that draws pictures gets the caller's screen from its last RIP reset, then each
// answer's bytes; a viewer of the cells alone never sees a message it cannot read.
TEST_F(ConsoleServerTest, RipBytesGoOnlyToAViewerThatAskedForThem) {
  // "!|*" is the RIP reset. What came before it no longer shows on the caller's screen, so "old
  // screen" is not passed on, while the reset and everything after it are.
  server.PublishCallerBytes("old screen\r\n!|*|c01\r\n");
  server.PublishCallerBytes("!|L00001010\r\n");
  server.Publish(GridWithText("menu", 3));
  auto viewer = Viewer(std::string(1, char(kWantsRip)));
  uint8_t type;
  std::string payload;
  ASSERT_TRUE(viewer->Next(server, type, payload));
  EXPECT_EQ(type, Type(ConsoleMessage::kRip));
  EXPECT_EQ(payload, "!|*|c01\r\n!|L00001010\r\n");
  ASSERT_TRUE(viewer->Next(server, type, payload));
  EXPECT_EQ(type, Type(ConsoleMessage::kCells));
  // A frame states its length in two bytes, at most 65535, so these 102400 bytes need several
  // frames. The loop below joins them and checks that none of another type comes between.
  std::string big(100 * 1024, 'x');  // larger than a frame and than the cells' allowance
  server.PublishCallerBytes(big);
  std::string got;
  while (got.size() < big.size() && viewer->Next(server, type, payload)) {
    ASSERT_EQ(type, Type(ConsoleMessage::kRip));
    got += payload;
  }
  EXPECT_EQ(got, big);
  // Gives the keyboard back: while this viewer is attached, the next one would be refused. The
  // rounds below let the door read the message.
  viewer->Send(ConsoleMessage::kBye);
  for (int i = 0; i < 10; ++i) server.Service(10);

  auto cellsOnly = Viewer();
  ASSERT_TRUE(cellsOnly->Next(server, type, payload));
  EXPECT_EQ(type, Type(ConsoleMessage::kCells));
  // RIP bytes sent to this viewer would arrive ahead of the new screen, so finding cells as the
  // next message shows they were held back.
  server.PublishCallerBytes("!|*\r\n");
  server.Publish(GridWithText("menu!", 3));
  ASSERT_TRUE(cellsOnly->Next(server, type, payload));
  EXPECT_EQ(type, Type(ConsoleMessage::kCells));
}

TEST_F(ConsoleServerTest, SecondViewerIsRefusedAndListersGetTheStatus) {
  auto first = Viewer();
  TestClient second(server.Path());
  second.Hello(kAttachPurpose);
  uint8_t type;
  std::string payload;
  ASSERT_TRUE(second.Next(server, type, payload));
  EXPECT_EQ(type, Type(ConsoleMessage::kRefused));
  EXPECT_NE(payload.find("node 3 already has a viewer attached"), std::string::npos) << payload;
  // The reason is delivered in full before the door closes the connection.
  EXPECT_TRUE(second.Ended(server));

  // Asking for the status needs no keyboard, so it works beside an attached viewer and, as checked
  // at the end, does not displace it.
  TestClient lister(server.Path());
  lister.Hello(kStatusPurpose);
  ASSERT_TRUE(lister.Next(server, type, payload));
  ASSERT_EQ(type, Type(ConsoleMessage::kStatus));
  NodeStatusText status;
  ASSERT_TRUE(DecodeStatus(payload, status));
  EXPECT_EQ(status.node, "3");
  EXPECT_EQ(status.caller, "JOHN Q PUBLIC");
  EXPECT_EQ(status.minutesLeft, "42");
  EXPECT_EQ(status.where, "picture menu");
  EXPECT_TRUE(lister.Ended(server));
  EXPECT_TRUE(server.ViewerAttached());
}

struct BadMessage {
  const char* name;
  bool attachFirst;  // sent by a viewer that holds the keyboard
  std::string bytes;
};

// A frame is a type byte, two length bytes and the payload. The second entry announces 65535 bytes
// and sends 600, so it must be turned down on its length without waiting for the rest. Of the
// keys, a single byte other than NUL is good, and so is a pair that begins with NUL. "\x01" and
// "A" are separate literals because a hex escape takes in every hex digit that follows: "\x01A"
// would be the one byte 0x1A.
const BadMessage kBadMessages[] = {
    {"UnknownType", true, Frame(static_cast<ConsoleMessage>(99), "x")},
    {"LongerThanAnyClientMessage", true, std::string("\x02\xff\xff", 3) + std::string(600, 'k')},
    {"KeyBeforeHello", false, Frame(ConsoleMessage::kKey, "q")},
    {"SecondHello", true,
     Frame(ConsoleMessage::kHello, std::string("\x01"
                                               "A",
                                               2))},
    {"HelloOfWrongLength", false, Frame(ConsoleMessage::kHello, "A")},
    {"HelloWithAnUnknownWish", false,
     Frame(ConsoleMessage::kHello, std::string("\x01"
                                               "AX",
                                               3))},
    {"UnknownPurpose", false,
     Frame(ConsoleMessage::kHello, std::string("\x01"
                                               "Z",
                                               2))},
    {"EmptyKey", true, Frame(ConsoleMessage::kKey, "")},
    {"LoneNulKey", true, Frame(ConsoleMessage::kKey, std::string(1, '\0'))},
    {"ThreeByteKey", true, Frame(ConsoleMessage::kKey, "abc")},
    {"TwoCharacterKey", true, Frame(ConsoleMessage::kKey, "ab")},
    {"ShellDoneWithoutShell", true, Frame(ConsoleMessage::kShellDone)},
    {"DoorMessageFromClient", true, Frame(ConsoleMessage::kCells, "abc")},
};

class BadMessageTest : public ConsoleServerTest,
                       public ::testing::WithParamInterface<BadMessage> {};

TEST_P(BadMessageTest, EndsThatConnectionOnlyAndFreesTheKeyboard) {
  // Connected before the bad message and silent until after it, so its answer shows that the door
  // dropped one connection and not all of them.
  auto lister = std::make_unique<TestClient>(server.Path());  // an innocent bystander
  std::unique_ptr<TestClient> bad;
  if (GetParam().attachFirst) {
    bad = Viewer();
  } else {
    bad = std::make_unique<TestClient>(server.Path());
  }
  bad->SendBytes(GetParam().bytes);
  EXPECT_TRUE(bad->Ended(server));
  // Nothing from a rejected message may reach the door as a key.
  EXPECT_FALSE(server.KeyWaiting());
  EXPECT_FALSE(server.ViewerAttached());
  lister->Hello(kStatusPurpose);
  uint8_t type;
  std::string payload;
  ASSERT_TRUE(lister->Next(server, type, payload));
  EXPECT_EQ(type, Type(ConsoleMessage::kStatus));
  auto viewer = Viewer();  // the keyboard is free for the next viewer
  EXPECT_TRUE(server.ViewerAttached());
}

INSTANTIATE_TEST_SUITE_P(Messages, BadMessageTest, ::testing::ValuesIn(kBadMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleServerTest, StuckViewerIsDroppedAndTheDoorNeverWaitsForIt) {
  auto stuck = Viewer();  // never reads again
  // Service is not called in the loop below, so the dropping has to happen within Publish. The
  // bound of 1000 ends the test if the viewer is never dropped.
  int publishes = 0;
  // Screens that differ everywhere, so each is a whole screen's worth of bytes.
  for (; publishes < 1000 && server.ViewerAttached(); ++publishes) {
    ScreenGrid grid;
    // Neighbouring screens use different letters, so all 2000 cells change each time and no small
    // difference can be sent instead.
    for (auto& cell : grid.cells) cell.character = static_cast<unsigned char>('A' + publishes % 26);
    server.Publish(grid);
  }
  EXPECT_FALSE(server.ViewerAttached()) << "still attached after " << publishes << " screens";
  auto next = Viewer();
  EXPECT_TRUE(server.ViewerAttached());
}

TEST_F(ConsoleServerTest, ShellRunsInTheViewerUntilItSaysDoneOrGoes) {
  auto viewer = Viewer();
  // RunViewerShell does not return until the viewer answers, so the viewer's part needs a thread.
  // It reads the socket itself, with a blocking recv, because TestClient::Next would call the
  // server from this second thread.
  std::thread answer([&] {
    FrameReader reader;
    uint8_t type = 0;
    std::string payload;
    char buffer[4096];
    while (type != Type(ConsoleMessage::kShell)) {
      // Frames of other types, such as a screen sent earlier, are passed over: `continue` tests
      // the type again and reads on.
      if (reader.Next(0xFFFF, type, payload) == FrameReader::Result::kFrame) continue;
      ssize_t n = recv(viewer->Fd(), buffer, sizeof buffer, 0);
      if (n <= 0) return;
      reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
    viewer->Send(ConsoleMessage::kShellDone);
  });
  server.RunViewerShell();
  answer.join();
  // After its shell the viewer still holds the keyboard.
  EXPECT_TRUE(server.ViewerAttached());

  // A viewer that goes away in its shell ends the wait too.
  viewer.reset();
  auto gone = Viewer();
  // The connection may close before the shell request is sent or while the door waits for the
  // answer; the call below has to return either way.
  std::thread leave([&] { gone.reset(); });
  server.RunViewerShell();
  leave.join();
  EXPECT_FALSE(server.ViewerAttached());
}

TEST_F(ConsoleServerTest, PeerOfAnotherUserIsRefusedWithAReason) {
  // Only root can change to another user id, which the child has to do.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // Loosened by hand, the file modes no longer keep others out: the peer check must.
  chmod(dir.c_str(), 0755);
  chmod((dir + "/nodes").c_str(), 0755);
  chmod(server.Path().c_str(), 0666);
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. The separate exit codes tell a failed change of user (3) from a failed connect (4).
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    TestClient client(server.Path());
    if (!client.Connected()) _exit(4);
    client.Hello(kAttachPurpose);
    char buffer[512];
    // MSG_WAITALL reads on until the buffer is full or the connection ends, so the refusal is
    // complete even if it comes in pieces.
    ssize_t n = recv(client.Fd(), buffer, sizeof buffer, MSG_WAITALL);
    if (n > 0) [[maybe_unused]]
      ssize_t w = write(answer[1], buffer, static_cast<size_t>(n));
    _exit(0);
  }
  close(answer[1]);
  // The child's connection is answered only while the door is served, so the loop below polls with
  // WNOHANG; a plain waitpid would leave both sides waiting.
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) server.Service(10);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  FrameReader reader;
  char buffer[512];
  ssize_t n = read(answer[0], buffer, sizeof buffer);
  close(answer[0]);
  ASSERT_GT(n, 0);
  reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  uint8_t type;
  std::string payload;
  ASSERT_EQ(reader.Next(0xFFFF, type, payload), FrameReader::Result::kFrame);
  EXPECT_EQ(type, Type(ConsoleMessage::kRefused));
  // The socket's owner is user id 0 because this test runs as root.
  EXPECT_EQ(payload, "node 3 belongs to user id 0: only that user or root may attach");
  EXPECT_FALSE(server.ViewerAttached());
}

// --- the messages themselves ---

TEST(ConsoleProtocolTest, FramesSplitAnywhereComeOutWhole) {
  // The key frame takes 4 bytes and the empty bye 3, so there are 8 cuts, counting those before
  // the first and after the last byte. A cut at 2 falls inside the length, one at 3 between the
  // header and the payload; the reader must keep the part and wait.
  std::string bytes = Frame(ConsoleMessage::kKey, "a") + Frame(ConsoleMessage::kBye);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    FrameReader reader;
    reader.Feed(bytes.substr(0, cut));
    uint8_t type;
    std::string payload;
    int frames = 0;
    while (reader.Next(16, type, payload) == FrameReader::Result::kFrame) ++frames;
    reader.Feed(bytes.substr(cut));
    while (reader.Next(16, type, payload) == FrameReader::Result::kFrame) ++frames;
    EXPECT_EQ(frames, 2) << "cut at " << cut;
    EXPECT_EQ(type, Type(ConsoleMessage::kBye));
  }
}

TEST(ConsoleProtocolTest, CellsOutsideTheScreenAreRejected) {
  // Builds cursor data of three bytes, then one run: start and count with the high byte first,
  // then two bytes a cell. 1999 is sent as 07 CF. `count` is what the run claims and `cells` what
  // it carries, so the two can be made to disagree.
  auto run = [](int start, int count, int cells) {
    std::string p = "\x01\x01\x01";
    p += static_cast<char>(start >> 8);
    p += static_cast<char>(start & 0xFF);
    p += static_cast<char>(count >> 8);
    p += static_cast<char>(count & 0xFF);
    return p + std::string(static_cast<size_t>(cells) * 2, 'x');
  };
  // The cells are numbered 0 to 1999. One cell at 1999 just fits, while two would end at 2001.
  // "cut short" claims three cells and brings two; "header cut" stops after the start, before the
  // count. Rows and columns begin at 1, and 0x1A is row 26, one below the last.
  const struct {
    const char* name;
    std::string payload;
    bool ok;
  } cases[] = {
      {"last cell", run(1999, 1, 1), true},
      {"past the end", run(1999, 2, 2), false},
      {"empty run", run(0, 0, 0), false},
      {"cut short", run(0, 3, 2), false},
      {"header cut", run(0, 1, 1).substr(0, 5), false},
      {"row 26", std::string("\x1a\x01\x01", 3), false},
      {"column 0", std::string("\x01\x00\x01", 3), false},
      {"no cursor", "", false},
  };
  for (const auto& c : cases) {
    ScreenGrid grid;
    EXPECT_EQ(ApplyCells(c.payload, grid), c.ok) << c.name;
  }
}

TEST(ConsoleProtocolTest, TextForTheSysopsTerminalCarriesNoControlBytes) {
  // ESC, BEL and DEL become question marks, so the rest of the sequence is harmless text. 0x9B is
  // a control byte for some terminals but the cent sign in code page 437, so it comes out as that
  // sign in UTF-8, C2 A2. The literals are split since "\x9bC" would be read as one longer hex
  // escape.
  EXPECT_EQ(TerminalSafe("A\x1b]2;x\x07"
                         "B\x9b"
                         "C\x7f"),
            "A?]2;x?B\xC2\xA2"
            "C?");
}

}  // namespace
