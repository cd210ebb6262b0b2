// Every host condition the file services tell apart, by operation: the
// run-time error it becomes. The whole table is pinned, since each number is
// what a user sees in the report. Together with the POSIX side's errno
// translation (tests/runtime/platform/posix_host_condition_test.cc) it pins
// every errno's error.
#include "runtime/files/host_error_mapping.h"

#include <gtest/gtest.h>

#include "runtime/platform/file_system.h"

namespace dalvecor {
namespace {

using platform::HostCondition;

struct MappingRow {
  const char* name;
  HostCondition condition;
  int open_for_reading, open_for_appending, create, read, write, close;
};

constexpr MappingRow kMapping[] = {
    // name                condition                          open-read open-append create read
    // write close
    {"not found", HostCondition::kNotFound, 53, 53, 53, 75, 75, 75},
    {"path not found", HostCondition::kPathNotFound, 76, 76, 76, 75, 75, 75},
    {"access denied", HostCondition::kAccessDenied, 75, 75, 75, 75, 75, 75},
    {"not a regular file", HostCondition::kNotRegularFile, 75, 75, 75, 75, 75, 75},
    {"sharing conflict", HostCondition::kSharingConflict, 70, 70, 70, 70, 70, 70},
    {"write-protected", HostCondition::kWriteProtected, 70, 70, 70, 70, 70, 70},
    {"disk full", HostCondition::kDiskFull, 53, 75, 67, 75, 61, 61},
    {"file too large", HostCondition::kFileTooLarge, 53, 75, 75, 75, 61, 61},
    {"device unavailable", HostCondition::kDeviceUnavailable, 68, 68, 68, 68, 68, 68},
    {"not ready", HostCondition::kNotReady, 71, 71, 71, 71, 71, 71},
    {"media error", HostCondition::kMediaError, 72, 72, 72, 72, 72, 72},
    {"device I/O error", HostCondition::kDeviceIoError, 57, 57, 57, 57, 57, 57},
    {"write fault", HostCondition::kWriteFault, 25, 25, 25, 25, 25, 25},
    {"already exists", HostCondition::kAlreadyExists, 53, 75, 75, 75, 75, 75},
    {"out of memory", HostCondition::kOutOfMemory, 53, 75, 75, 75, 75, 75},
    {"other", HostCondition::kOther, 53, 75, 75, 75, 75, 75},
};

TEST(HostErrorMappingTest, EveryConditionByOperation) {
  for (const MappingRow& row : kMapping) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kOpenForReading, row.condition), row.open_for_reading);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kOpenForAppending, row.condition),
              row.open_for_appending);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kCreate, row.condition), row.create);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kRead, row.condition), row.read);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kWrite, row.condition), row.write);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kClose, row.condition), row.close);
  }
}

}  // namespace
}  // namespace dalvecor
