// Forcing a file and a directory entry onto the medium on the POSIX side:
// a file or a file system that has nothing to force out says so with EINVAL,
// which is no failure; any other refusal is one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/platform/posix_file_system.h"
#include "tests/runtime/platform/posix_scratch_directory.h"

namespace dalvecor::platform {
namespace {

class PosixSyncTest : public PosixScratchDirectoryTest {
 protected:
  PosixSyncTest() : PosixScratchDirectoryTest("sync") {}

  // Opens `name` for reading and syncs it.
  HostResult SyncOf(const std::string& name) {
    FileHandle handle = kNoFileHandle;
    const HostResult opened = files_.Open(name, OpenMode::kRead, &handle);
    EXPECT_TRUE(opened.ok()) << opened.reason;
    if (!opened.ok()) return opened;
    const HostResult synced = files_.Sync(handle);
    EXPECT_TRUE(files_.Close(handle).ok());
    return synced;
  }

  PosixFileSystem files_;
};

TEST_F(PosixSyncTest, AFileWithNothingToForceOutIsSynced) {
  const std::string fifo = directory_ + "/FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const HostResult result = SyncOf(fifo);
  EXPECT_TRUE(result.ok()) << result.reason;

  const std::string history = directory_ + "/DALVECOR.LOG";
  ASSERT_TRUE(files_.Create(history).ok());
  EXPECT_TRUE(SyncOf(history).ok());
}

TEST_F(PosixSyncTest, ADirectoryThatCannotBeForcedOutIsNoFailureAndAMissingOneIs) {
  // procfs keeps no directory to force out: its fsync says EINVAL.
  const HostResult in_memory = files_.SyncDirectoryOf("/proc/self/status");
  EXPECT_TRUE(in_memory.ok()) << in_memory.reason;
  EXPECT_TRUE(files_.SyncDirectoryOf(directory_ + "/DALVECOR.LOG").ok());
  const HostResult missing = files_.SyncDirectoryOf(directory_ + "/gone/DALVECOR.LOG");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.condition, HostCondition::kNotFound);
}

}  // namespace
}  // namespace dalvecor::platform
