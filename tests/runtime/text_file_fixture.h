// TextFileTest: a TextFiles over an in-memory file system, and a helper that
// turns a raised run-time error into its number.
#ifndef DALVECOR_TESTS_RUNTIME_TEXT_FILE_FIXTURE_H_
#define DALVECOR_TESTS_RUNTIME_TEXT_FILE_FIXTURE_H_

#include <gtest/gtest.h>

#include <utility>

#include "runtime/run_time_error.h"
#include "runtime/text_file.h"
#include "tests/fakes/fake_file_system.h"

namespace dalvecor {

// The run-time error that `action` raises, 0 when it completes.
template <typename Action>
int ErrorFrom(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

class TextFileTest : public ::testing::Test {
 protected:
  testing::FakeFileSystem fs_;
  TextFiles files_{fs_};
};

}  // namespace dalvecor

#endif  // DALVECOR_TESTS_RUNTIME_TEXT_FILE_FIXTURE_H_
