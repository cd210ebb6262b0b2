// TextFileTest: a TextFiles over an in-memory file system.
#ifndef DALVECOR_TESTS_RUNTIME_FILES_TEXT_FILE_FIXTURE_H_
#define DALVECOR_TESTS_RUNTIME_FILES_TEXT_FILE_FIXTURE_H_

#include <gtest/gtest.h>

#include <utility>

#include "runtime/files/text_file.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/runtime/raised_error.h"

namespace dalvecor {

class TextFileTest : public ::testing::Test {
 protected:
  fakes::FakeFileSystem fs_;
  TextFiles files_{fs_};
};

}  // namespace dalvecor

#endif  // DALVECOR_TESTS_RUNTIME_FILES_TEXT_FILE_FIXTURE_H_
