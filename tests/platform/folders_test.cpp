/*
 * Takes one folder tree from creation through listing and renaming to removal, each step building
 * on what the last one left. Calls that change the disk return 0 or a door error number, so
 * success and failure are both compared by value.
 */
#include "platform/folders.h"

#include <algorithm>

#include "tests/support/door_test.h"

namespace {

using FoldersTest = DoorTest;

TEST_F(FoldersTest, FoldersAreMadeListedRenamedAndRemoved) {
  EXPECT_EQ(MakeFolders("history/round"), 0);
  EXPECT_EQ(MakeFolders("history/round"), 0);  // already there
  EXPECT_EQ(MakeFolder("history/round/one"), 0);
  WriteFile("history/round/one/votes.dat", "1\r\n");
  EXPECT_TRUE(IsFolder("history/round"));
  EXPECT_FALSE(IsFolder("history/round/one/votes.dat"));
  EXPECT_TRUE(PathExists("history/round/one/votes.dat"));
  EXPECT_FALSE(PathExists("HISTORY"));  // taken as written

  // Entries are bare names from one level only: votes.dat, inside one, does not appear.
  std::vector<std::string> names = FolderEntries("history/round");
  EXPECT_EQ(names, std::vector<std::string>{"one"});
  EXPECT_TRUE(FolderEntries("nowhere").empty());

  EXPECT_EQ(RenamePath("history/round", "history/kept"), 0);
  EXPECT_TRUE(PathExists("history/kept/one/votes.dat"));
  EXPECT_EQ(RemoveTree("history/kept"), 0);
  EXPECT_FALSE(PathExists("history/kept"));
  EXPECT_EQ(RemoveTree("history/kept"), 0);  // already gone
  EXPECT_EQ(CurrentFolder(), dir);
}

TEST_F(FoldersTest, FailuresGiveTheFileErrorNumber) {
  WriteFile("plain.dat", "x");
  // 76 is also the answer for a missing source path below.
  EXPECT_EQ(MakeFolder("plain.dat/sub"), 76);  // a file where a folder should be
  EXPECT_EQ(MakeFolders("plain.dat/sub"), 76);
  EXPECT_EQ(RenamePath("missing", "other"), 76);
}

}  // namespace
