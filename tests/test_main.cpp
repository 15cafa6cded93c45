// Every test program's main: the start each of our programs makes (the OS's library
// loader handed to the renderer), then the tests.
#include <gtest/gtest.h>

#include "platform/library_loader.h"

int main(int argc, char** argv) {
  InstallLibraryLoader();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
