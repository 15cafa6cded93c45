#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <set>

#include "tests/support/door_test.h"

namespace {

using FilesTest = DoorTest;

std::set<std::string> DirectoryNames(const std::string& path) {
  std::set<std::string> names;
  DIR* listing = opendir(path.c_str());
  while (const dirent* entry = listing ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  if (listing) closedir(listing);
  return names;
}

TEST_F(FilesTest, ResolvesEachComponentIgnoringCase) {
  ASSERT_EQ(mkdir("Door", 0755), 0);
  WriteFile("Door/VOTE1.rip", "x");
  EXPECT_EQ(ResolvePath("Door/VOTE1.rip"), "Door/VOTE1.rip");
  EXPECT_EQ(ResolvePath("DOOR/vote1.RIP"), "Door/VOTE1.rip");
  EXPECT_EQ(ResolvePath("door/Vote1.Rip"), "Door/VOTE1.rip");
  EXPECT_EQ(ResolvePath("./door/../DOOR/vote1.rip"), "./Door/../Door/VOTE1.rip");
  EXPECT_EQ(ResolvePath(dir + "/DOOR/VOTE1.RIP"), dir + "/Door/VOTE1.rip");
  EXPECT_TRUE(FileExists("door/vote1.rip"));
  EXPECT_TRUE(FileExists("DOOR"));
}

TEST_F(FilesTest, NothingMatchingResolvesEmpty) {
  ASSERT_EQ(mkdir("Door", 0755), 0);
  WriteFile("Door/VOTE1.rip", "x");
  EXPECT_EQ(ResolvePath("DOOR/VOTE2.RIP"), "");
  EXPECT_EQ(ResolvePath("NODIR/VOTE1.RIP"), "");
  EXPECT_EQ(ResolvePath("Door/VOTE1.rip/X"), "");
  EXPECT_EQ(ResolvePath(""), "");
  EXPECT_FALSE(FileExists("vote1.rip"));
}

// A folder that has not changed since a listing found no other case of the name is not
// listed again; any change to it (a file made, renamed or removed) is.
TEST_F(FilesTest, SeldomFileIsFoundUnderAnyCaseOnceTheFolderChanged) {
  auto age = [] {  // the folder as it stands, unchanged for ten seconds
    timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, ".", times, 0), 0);
  };
  EXPECT_FALSE(SeldomFileExists("tallymo.jnl"));
  age();
  EXPECT_FALSE(SeldomFileExists("tallymo.jnl"));  // listed, and remembered
  EXPECT_FALSE(SeldomFileExists("tallymo.jnl"));
  WriteFile("TALLYMO.JNL", "x");
  EXPECT_TRUE(SeldomFileExists("tallymo.jnl"));
  EXPECT_TRUE(SeldomFileExists("TALLYMO.JNL"));
  age();
  EXPECT_TRUE(SeldomFileExists("tallymo.jnl"));
  ASSERT_EQ(rename("TALLYMO.JNL", "Tallymo.Jnl"), 0);
  EXPECT_TRUE(SeldomFileExists("tallymo.jnl"));
  ASSERT_EQ(unlink("Tallymo.Jnl"), 0);
  EXPECT_FALSE(SeldomFileExists("tallymo.jnl"));
  age();
  EXPECT_FALSE(SeldomFileExists("tallymo.jnl"));
  WriteFile("tallymo.jnl", "x");  // as written: found at the first look
  EXPECT_TRUE(SeldomFileExists("tallymo.jnl"));
}

TEST_F(FilesTest, LinesEndAtCrLfOrLfAndBytesPassThrough) {
  const char bytes[] = "one\r\ntwo\nth\rree\r\n\r\nnul\0byte\nlast";
  WriteFile("mixed.txt", std::string(bytes, sizeof bytes - 1));
  auto lines = ReadTextLines("MIXED.TXT");
  ASSERT_TRUE(lines);
  std::vector<std::string> expected = {"one", "two", "th\rree", "", std::string("nul\0byte", 8),
                                       "last"};
  EXPECT_EQ(*lines, expected);
}

// Only a mark that starts the file is dropped; one further on is the line's own bytes.
TEST_F(FilesTest, ByteOrderMarkAtTheStartIsSkipped) {
  WriteFile("bom.txt", "\xEF\xBB\xBFone\r\n\xEF\xBB\xBFtwo\n");
  EXPECT_EQ(*ReadTextLines("bom.txt"), (std::vector<std::string>{"one", "\xEF\xBB\xBFtwo"}));
  std::string first;
  EXPECT_TRUE(ForEachTextLine("bom.txt", [&first](const std::string& line) {
    first = line;
    return false;
  }));
  EXPECT_EQ(first, "one");
}

TEST_F(FilesTest, FinalEndingAddsNoEmptyLine) {
  WriteFile("a.txt", "a\nb\n");
  WriteFile("empty.txt", "");
  WriteFile("cr.txt", "a\r");
  EXPECT_EQ(*ReadTextLines("a.txt"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ReadTextLines("empty.txt")->empty());
  EXPECT_EQ(*ReadTextLines("cr.txt"), (std::vector<std::string>{"a\r"}));
  EXPECT_FALSE(ReadTextLines("missing.txt"));
  EXPECT_FALSE(ReadFileBytes("missing.txt"));
}

TEST_F(FilesTest, ReadFileBytesIsWholeFile) {
  std::string bytes("a\r\n\0\xff", 5);
  WriteFile("Bin.dat", bytes);
  EXPECT_EQ(ReadFileBytes("BIN.DAT"), bytes);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  EXPECT_FALSE(ReadFileBytes("sub"));
}

// What is not a regular file is refused at once, as a file that cannot be opened: a FIFO
// with no writer would block open(), /dev/zero (even behind a link) never ends.
TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkfifo("fifo.sys", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero.sys"), 0);
  ASSERT_EQ(mkdir("folder.sys", 0755), 0);
  for (const char* name : {"fifo.sys", "zero.sys", "folder.sys", "/dev/null"}) {
    EXPECT_TRUE(FileExists(name)) << name;
    EXPECT_FALSE(IsPlainFile(name)) << name;
    EXPECT_FALSE(ReadTextLines(name)) << name;
    EXPECT_FALSE(ReadFileBytes(name)) << name;
    EXPECT_FALSE(FileReader(name).IsOpen()) << name;
    EXPECT_FALSE(ForEachTextLine(name, [](const std::string&) { return true; })) << name;
  }
  WriteFile("real.sys", "x\r\n");
  ASSERT_EQ(symlink("real.sys", "link.sys"), 0);
  EXPECT_EQ(*ReadTextLines("LINK.SYS"), std::vector<std::string>{"x"});
  EXPECT_EQ(PlainFileSize("link.sys"), 3u);
}

// A failed read says why with its value: the door's error number and the host's words for
// it, never a cause an earlier call left behind.
TEST_F(FilesTest, FailedReadGivesItsOwnCause) {
  ASSERT_EQ(mkdir("folder.sys", 0755), 0);
  WriteFile("list.dat", "x\r\n");
  struct Case {
    const char* name;
    FileError error;
    const char* reason;
  };
  for (const Case& each : {Case{"missing.dat", 76, "No such file or directory"},
                           Case{"folder.sys", 75, "Invalid argument"}}) {
    ReadFailure lines, range, forEach;
    errno = EACCES;
    EXPECT_FALSE(ReadTextLines(each.name, &lines)) << each.name;
    EXPECT_FALSE(ReadFileRange(each.name, 0, 1, &range)) << each.name;
    EXPECT_FALSE(ForEachTextLine(
        each.name, [](const std::string&) { return true; }, &forEach));
    for (const ReadFailure& failure : {lines, range, forEach}) {
      EXPECT_EQ(failure.error, each.error) << each.name;
      EXPECT_EQ(failure.reason, each.reason) << each.name;
    }
  }
  ReadFailure untouched;
  EXPECT_TRUE(ReadTextLines("list.dat", &untouched));
  EXPECT_EQ(untouched.error, 0);
}

// At most kMaxTextLines lines of at most kMaxLineBytes each; a long line is cut and the
// next line starts after its own end.
TEST_F(FilesTest, TextIsReadWithinItsBound) {
  std::string longLine(3 * kMaxLineBytes, 'a');
  std::string exact(kMaxLineBytes, 'b');
  std::string text = longLine + "\r\n" + exact + "\r\n" + exact + "c\r\nafter\n";
  for (int n = 0; n < 400; ++n) text += std::to_string(n) + "\r\n";
  WriteFile("big.txt", text);
  auto lines = ReadTextLines("big.txt");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), kMaxTextLines);
  EXPECT_TRUE((*lines)[0] == longLine.substr(0, kMaxLineBytes));
  EXPECT_TRUE((*lines)[1] == exact);
  EXPECT_TRUE((*lines)[2] == exact);
  EXPECT_EQ((*lines)[3], "after");
  EXPECT_EQ(lines->back(), std::to_string(kMaxTextLines - 5));

  WriteFile("tail.txt", "x\n" + longLine);  // a cut last line without an ending
  EXPECT_TRUE(ReadTextLines("tail.txt")->back() == longLine.substr(0, kMaxLineBytes));

  size_t count = 0;
  EXPECT_TRUE(ForEachTextLine("big.txt", [&](const std::string&) { return ++count > 0; }));
  EXPECT_EQ(count, 404u);  // a list is read to its end
}

TEST_F(FilesTest, WholeFileReadHasACap) {
  WriteFile("full.dat", std::string(kMaxWholeFileBytes, 'x'));
  WriteFile("over.dat", std::string(kMaxWholeFileBytes + 1, 'x'));
  EXPECT_EQ(ReadFileBytes("full.dat")->size(), kMaxWholeFileBytes);
  EXPECT_FALSE(ReadFileBytes("over.dat"));  // never a part passed off as the whole
  EXPECT_EQ(PlainFileSize("over.dat"), kMaxWholeFileBytes + 1);
}

TEST_F(FilesTest, FileReaderGivesPiecesInOrder) {
  std::string bytes;
  for (int n = 0; n < 300; ++n) bytes += static_cast<char>(n);
  WriteFile("pic.rip", bytes);
  FileReader file("PIC.RIP");
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Read(256), bytes.substr(0, 256));
  EXPECT_EQ(file.Read(256), bytes.substr(256));
  EXPECT_EQ(file.Read(256), "");
  EXPECT_FALSE(file.Failed());
  EXPECT_FALSE(FileReader("missing.rip").IsOpen());
}

// A file's times as one step of a clock: each edit below gets its own.
void SetModified(const std::string& name, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

double TenSecondsAhead() {
  return static_cast<double>(time(nullptr) + 10);
}

// Every file looks settled while it lives: as if it were read ten seconds on.
struct SettledClock {
  SettledClock() { SetKeptLinesClock(TenSecondsAhead); }
  ~SettledClock() { SetKeptLinesClock(nullptr); }
};

// Kept lines stand only while the file is the same: an edit in place, a replacement by
// rename and a change of size each show at the next read.
TEST_F(FilesTest, KeptLinesFollowEveryChangeOfASettledFile) {
  SettledClock settled;
  WriteFile("screen.rip", "one\ntwo\n");
  KeptLines first = ReadKeptTextLines("screen.rip");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(ReadKeptTextLines("screen.rip"), first);  // kept, not read again

  WriteFile("screen.rip", "six\ntwo\n");  // in place, the same size
  SetModified("screen.rip", time(nullptr) - 100);
  EXPECT_EQ(*ReadKeptTextLines("screen.rip"), (std::vector<std::string>{"six", "two"}));

  WriteFile("new.rip", "ten\ntwo\n");
  ASSERT_EQ(rename("new.rip", "screen.rip"), 0);
  EXPECT_EQ(*ReadKeptTextLines("screen.rip"), (std::vector<std::string>{"ten", "two"}));

  WriteFile("screen.rip", "ten\n");
  EXPECT_EQ(*ReadKeptTextLines("screen.rip"), (std::vector<std::string>{"ten"}));
  ASSERT_EQ(unlink("screen.rip"), 0);
  EXPECT_FALSE(ReadKeptTextLines("screen.rip"));
  ASSERT_EQ(mkdir("screen.rip", 0755), 0);
  EXPECT_FALSE(ReadKeptTextLines("screen.rip"));
}

// A file changed within the file system's clock tick may keep its times through a second
// edit, so it is read every time until it has stood a while; names found only by their
// case are read every time too.
TEST_F(FilesTest, KeptLinesOfAFreshFileAreReadEachTime) {
  WriteFile("votes.dat", "1\n");
  KeptLines first = ReadKeptTextLines("votes.dat");
  WriteFile("votes.dat", "2\n");
  EXPECT_EQ(*ReadKeptTextLines("votes.dat"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(*first, (std::vector<std::string>{"1"}));  // a copy handed out stays as read

  SettledClock settled;
  WriteFile("VOTE2.RIP", "a\n");
  KeptLines found = ReadKeptTextLines("vote2.rip");
  ASSERT_TRUE(found);
  EXPECT_NE(ReadKeptTextLines("vote2.rip"), found);
}

TEST_F(FilesTest, ReplaceFileReplacesWholeAndKeepsPermissions) {
  WriteFile("drop.sys", "old contents that are longer\r\n");
  ASSERT_EQ(chmod("drop.sys", 0600), 0);
  EXPECT_EQ(ReplaceFile("drop.sys", "new\r\n"), 0);
  EXPECT_EQ(ReadFile("drop.sys"), "new\r\n");
  struct stat info;
  ASSERT_EQ(stat("drop.sys", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReplaceFile("fresh.sys", "x"), 0);
  EXPECT_EQ(ReadFile("fresh.sys"), "x");
  EXPECT_EQ(DirectoryNames("."), (std::set<std::string>{"drop.sys", "fresh.sys"}));
}

TEST_F(FilesTest, ReplaceFileFailureLeavesNoTrace) {
  EXPECT_EQ(ReplaceFile("nodir/drop.sys", "x"), 76);
  ASSERT_EQ(mkdir("ro", 0755), 0);
  WriteFile("ro/drop.sys", "old");
  ASSERT_EQ(chmod("ro/drop.sys", 0444), 0);  // neither beside it nor in place
  ASSERT_EQ(chmod("ro", 0555), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(ReplaceFile("ro/drop.sys", "new"), 70);
    EXPECT_EQ(ReadFile("ro/drop.sys"), "old");
    EXPECT_EQ(DirectoryNames("ro"), std::set<std::string>{"drop.sys"});
  }
  ASSERT_EQ(chmod("ro", 0755), 0);
  WriteFile("adir", "");
  EXPECT_EQ(ReplaceFile("adir/x", "x"), 76);  // a file where a folder should be
}

TEST_F(FilesTest, ReplaceFileThroughSymlinkUpdatesTarget) {
  WriteFile("real.sys", "old");
  ASSERT_EQ(symlink("real.sys", "link.sys"), 0);
  EXPECT_EQ(ReplaceFile("link.sys", "new"), 0);
  EXPECT_EQ(ReadFile("real.sys"), "new");
  struct stat info;
  ASSERT_EQ(lstat("link.sys", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(FilesTest, AppendCreatesThenAppends) {
  EXPECT_EQ(AppendToFile("log.txt", "one\r\n"), 0);
  EXPECT_EQ(AppendToFile("log.txt", "two\r\n"), 0);
  EXPECT_EQ(ReadFile("log.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(AppendToFile("nodir/log.txt", "x"), 76);
}

TEST(FileErrorTest, ErrnoMapsToDoorErrors) {
  EXPECT_EQ(FileErrorFromErrno(ENOSPC), 61);
  EXPECT_EQ(FileErrorFromErrno(EDQUOT), 61);
  EXPECT_EQ(FileErrorFromErrno(EACCES), 70);
  EXPECT_EQ(FileErrorFromErrno(EPERM), 70);
  EXPECT_EQ(FileErrorFromErrno(EROFS), 70);
  EXPECT_EQ(FileErrorFromErrno(ENOENT), 76);
  EXPECT_EQ(FileErrorFromErrno(ENOTDIR), 76);
  EXPECT_EQ(FileErrorFromErrno(EIO), 57);
  EXPECT_EQ(FileErrorFromErrno(EBADF), 75);
}

}  // namespace
