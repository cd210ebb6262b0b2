// The POSIX file services on a real file past 4 GiB: a sparse hole with a
// history's bytes at its end, which is opened, read at its end, appended to
// and measured through the seam as the program does, on every build, the
// 32-bit ones included. Only the file's end takes room on the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/platform/posix_file_system.h"
#include "tests/runtime/platform/posix_scratch_directory.h"

namespace dalvecor::platform {
namespace {

constexpr std::int64_t kFourGibibytes = std::int64_t{1} << 32;

class PosixLargeFileTest : public PosixScratchDirectoryTest {
 protected:
  PosixLargeFileTest() : PosixScratchDirectoryTest("large") {}
  void SetUp() override {
    PosixScratchDirectoryTest::SetUp();
    name_ = directory_ + "/DALVECOR.LOG";
  }

  std::int64_t SizeByName() {
    FileIdentity identity;
    EXPECT_TRUE(files_.IdentifyName(name_, &identity).ok());
    return identity.size;
  }

  // The bytes from `offset` to the end of the file, through a descriptor
  // opened for reading.
  std::string ReadFrom(std::int64_t offset) {
    FileHandle handle = kNoFileHandle;
    const HostResult opened = files_.Open(name_, OpenMode::kRead, &handle);
    EXPECT_TRUE(opened.ok()) << opened.reason;
    if (!opened.ok()) return "";
    FileIdentity identity;
    EXPECT_TRUE(files_.Identify(handle, &identity).ok());
    std::string bytes(static_cast<std::size_t>(identity.size - offset), '?');
    std::size_t got = 0;
    EXPECT_TRUE(files_.ReadAt(handle, offset, bytes.data(), bytes.size(), &got).ok());
    bytes.resize(got);
    EXPECT_TRUE(files_.Close(handle).ok());
    return bytes;
  }

  // Writes `bytes` at `offset` through a descriptor opened as `mode`.
  void WriteAt(OpenMode mode, std::int64_t offset, const std::string& bytes) {
    FileHandle handle = kNoFileHandle;
    const HostResult opened = files_.Open(name_, mode, &handle);
    ASSERT_TRUE(opened.ok()) << opened.reason;
    std::size_t stored = 0;
    const HostResult written = files_.WriteAt(handle, offset, bytes.data(), bytes.size(), &stored);
    EXPECT_TRUE(written.ok()) << written.reason;
    EXPECT_EQ(stored, bytes.size());
    EXPECT_TRUE(files_.Close(handle).ok());
  }

  PosixFileSystem files_;
  std::string name_;
};

TEST_F(PosixLargeFileTest, AHistoryPastFourGibibytesIsReadAndAppendedTo) {
  const std::string total = "03-15-1994 14:03:27     TOTAL TIME = 40 Minutes and 50 Seconds\r\n";
  const std::string record = "QUAV: Elapsed: 00:04:17\r\n";
  ASSERT_TRUE(files_.Create(name_).ok());

  for (const OpenMode mode : {OpenMode::kReadWrite, OpenMode::kWriteOnly}) {
    SCOPED_TRACE(mode == OpenMode::kReadWrite ? "read-write" : "write-only");
    // Past 2^31 and 2^32 both: a size or an offset cut to 32 bits, signed or
    // not, lands elsewhere.
    for (const std::int64_t end : {kFourGibibytes + 1000, kFourGibibytes * 2 - 3}) {
      ASSERT_EQ(::truncate(name_.c_str(), 0), 0);
      WriteAt(mode, end, total);
      EXPECT_EQ(SizeByName(), end + static_cast<std::int64_t>(total.size()));
      EXPECT_EQ(ReadFrom(end), total);

      WriteAt(mode, SizeByName(), record);
      EXPECT_EQ(SizeByName(), end + static_cast<std::int64_t>(total.size() + record.size()));
      EXPECT_EQ(ReadFrom(end), total + record);
      EXPECT_EQ(ReadFrom(end - 4), std::string(4, '\0') + total + record)
          << "the hole reads as NULs";
    }
  }
}

}  // namespace
}  // namespace dalvecor::platform
