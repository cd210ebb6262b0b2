// What a look at a held handle tells on a volume that keeps times finer than
// FAT's: every change of the file's names moves its change time on, so the
// held history needs no look at its name. Made on the volume the tests run
// on, which the program would take for one of those (it says so, or the
// case is skipped).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/platform/posix_file_system.h"
#include "tests/runtime/platform/posix_scratch_directory.h"

namespace dalvecor::platform {
namespace {

class PosixChangeTimeTest : public PosixScratchDirectoryTest {
 protected:
  PosixChangeTimeTest() : PosixScratchDirectoryTest("ctime", Current::kEntered) {}

  static void Write(const char* name, const std::string& bytes) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::close(fd), 0);
  }

  PosixFileSystem files_;
};

TEST_F(PosixChangeTimeTest, EveryChangeOfTheHeldFilesNamesShowsAtItsHandle) {
  if (files_.CurrentVolumeTimes() != TimesKept::kFiner) {
    GTEST_SKIP() << "the tests' volume is not one of finer times";
  }
  const struct {
    const char* what;
    std::function<int()> change;
  } changes[] = {
      {"renamed away", [] { return ::rename("DALVECOR.LOG", "DALVECOR.OLD"); }},
      {"another file renamed over its name", [] { return ::rename("OTHER.LOG", "DALVECOR.LOG"); }},
      {"removed", [] { return ::unlink("DALVECOR.LOG"); }},
      {"linked under another name", [] { return ::link("DALVECOR.LOG", "LINK.LOG"); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    Write("DALVECOR.LOG", "Dalvecor - Written By Varnoth\r\n");
    Write("OTHER.LOG", "Dalvecor - Written By Varnoth\r\n");
    FileHandle held = kNoFileHandle;
    ASSERT_TRUE(files_.Open("DALVECOR.LOG", OpenMode::kReadWrite, &held).ok());
    // As the program finds out before it trusts the handle: two changes
    // right after each other, each after a look, get times of their own. A
    // host that marks changes by its clock's tick does not; the program
    // looks at the name there.
    FileIdentity before;
    ASSERT_TRUE(files_.Identify(held, &before).ok());
    bool own_times = false;
    for (int change = 0; change < 3 && !own_times; ++change) {
      std::size_t stored = 0;
      ASSERT_TRUE(files_.WriteAt(held, before.size, "x", 1, &stored).ok());
      FileIdentity written;
      ASSERT_TRUE(files_.Identify(held, &written).ok());
      const std::int64_t moved = written.changed_ns - before.changed_ns;
      own_times = moved > 0 && moved < 500'000;
      before = written;
    }
    if (!own_times) {
      EXPECT_TRUE(files_.Close(held).ok());
      GTEST_SKIP() << "this host marks changes by its clock's tick";
    }
    ASSERT_EQ(c.change(), 0);
    FileIdentity after;
    ASSERT_TRUE(files_.Identify(held, &after).ok());
    EXPECT_TRUE(after.SameFile(before));
    EXPECT_FALSE(after == before) << "the held handle's look shows no change";
    EXPECT_TRUE(files_.Close(held).ok());
    for (const char* name : {"DALVECOR.LOG", "DALVECOR.OLD", "OTHER.LOG", "LINK.LOG"}) {
      ::unlink(name);
    }
  }
}

}  // namespace
}  // namespace dalvecor::platform
