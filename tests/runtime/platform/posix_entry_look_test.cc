// The look at one entry of the current directory, as its listing shows it:
// a link is an entry whatever it reaches, where a look at the name follows
// it; and a listing that its visitor ends stops there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/platform/posix_file_system.h"
#include "tests/runtime/platform/posix_scratch_directory.h"

namespace dalvecor::platform {
namespace {

class PosixEntryLookTest : public PosixScratchDirectoryTest {
 protected:
  PosixEntryLookTest() : PosixScratchDirectoryTest("entry", Current::kEntered) {}

  static constexpr const char* kNames[] = {"dalvecor.log", "Dalvecor.log", "dalvecor.LOG"};
  PosixFileSystem files_;
};

TEST_F(PosixEntryLookTest, ALinkIsAnEntryWhateverItReaches) {
  const int fd = ::open("dalvecor.log", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::close(fd), 0);
  ASSERT_EQ(::symlink("nowhere", "Dalvecor.log"), 0);  // reaches nothing
  ASSERT_EQ(::symlink("dalvecor.log", "dalvecor.LOG"), 0);
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(files_.LookAtEntry(name).ok());
  }
  EXPECT_EQ(files_.LookAtEntry("DALVECOR.LOG").condition, HostCondition::kNotFound);
  FileIdentity identity;
  EXPECT_EQ(files_.IdentifyName("Dalvecor.log", &identity).condition, HostCondition::kNotFound)
      << "the look at a name follows the link";

  int visited = 0;
  EXPECT_TRUE(files_.VisitCurrentDirectory([&](std::string_view) { return ++visited < 2; }).ok());
  EXPECT_EQ(visited, 2) << "the listing stops at the visit that answers false";
}

}  // namespace
}  // namespace dalvecor::platform
