// PosixScratchDirectoryTest: a fixture for the POSIX platform cases that
// need files of their own on the tests' volume: a fresh directory under
// $TMPDIR (or /tmp), made the current one for a case that asks, and removed
// after the case with whatever the case left in it.
//
//   class PosixSyncTest : public PosixScratchDirectoryTest {
//    protected:
//     PosixSyncTest() : PosixScratchDirectoryTest("sync") {}  // dalvecor-sync-XXXXXX
//   };
#ifndef DALVECOR_TESTS_RUNTIME_PLATFORM_POSIX_SCRATCH_DIRECTORY_H_
#define DALVECOR_TESTS_RUNTIME_PLATFORM_POSIX_SCRATCH_DIRECTORY_H_

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace dalvecor::platform {

class PosixScratchDirectoryTest : public ::testing::Test {
 protected:
  enum class Current { kLeft, kEntered };

  explicit PosixScratchDirectoryTest(const char* tag, Current current = Current::kLeft)
      : tag_(tag), current_(current) {}

  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/dalvecor-" + tag_ + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    if (current_ == Current::kEntered) {
      ASSERT_NE(::getcwd(cwd_, sizeof cwd_), nullptr);
      ASSERT_EQ(::chdir(directory_.c_str()), 0);
    }
  }
  void TearDown() override {
    if (DIR* directory = ::opendir(directory_.c_str())) {
      while (const struct dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ::unlink((directory_ + "/" + entry->d_name).c_str());
      }
      ::closedir(directory);
    }
    if (current_ == Current::kEntered) {
      ASSERT_EQ(::chdir(cwd_), 0);
    }
    ::rmdir(directory_.c_str());
  }

  std::string directory_;

 private:
  const char* tag_;
  Current current_;
  char cwd_[4096] = {};
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_TESTS_RUNTIME_PLATFORM_POSIX_SCRATCH_DIRECTORY_H_
