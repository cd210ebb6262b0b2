// The POSIX side's words for each errno the file services meet, and the
// host's own text as the reason. With the condition table of
// host_error_mapping_test.cc this gives each errno's run-time error, by
// operation, exactly as the program has always reported it.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/files/host_error_mapping.h"
#include "runtime/platform/posix_file_system.h"

namespace dalvecor::platform {
namespace {

// One errno, the condition it must become, and the run-time error number expected for each of six
// operations.
struct ErrnoRow {
  const char* name;
  int host_errno;
  HostCondition condition;
  // Rows are filled by position and all six are plain ints, so two numbers swapped in a row would
  // still compile. The order here must stay that of the table's columns.
  int open_for_reading, open_for_appending, create, read, write, close;
};

// The error depends on the condition and the operation alone, so rows that share a condition must
// carry the same six numbers, as EACCES and EPERM do. The operation matters too: ENOENT is 53 for
// the two opens and create, but 75 for read, write and close. kDiskFull and kFileTooLarge part
// only at create, 67 against 75.
const ErrnoRow kErrnos[] = {
    // name          errno         condition                          open-read open-append create
    // read write close
    {"ENOENT", ENOENT, HostCondition::kNotFound, 53, 53, 53, 75, 75, 75},
    {"ENOTDIR", ENOTDIR, HostCondition::kPathNotFound, 76, 76, 76, 75, 75, 75},
    {"EACCES", EACCES, HostCondition::kAccessDenied, 75, 75, 75, 75, 75, 75},
    {"EPERM", EPERM, HostCondition::kAccessDenied, 75, 75, 75, 75, 75, 75},
    {"EISDIR", EISDIR, HostCondition::kNotRegularFile, 75, 75, 75, 75, 75, 75},
    {"ENOTSUP", ENOTSUP, HostCondition::kNotRegularFile, 75, 75, 75, 75, 75, 75},
    {"EBUSY", EBUSY, HostCondition::kSharingConflict, 70, 70, 70, 70, 70, 70},
    {"ETXTBSY", ETXTBSY, HostCondition::kSharingConflict, 70, 70, 70, 70, 70, 70},
    {"EAGAIN", EAGAIN, HostCondition::kSharingConflict, 70, 70, 70, 70, 70, 70},
    {"EROFS", EROFS, HostCondition::kWriteProtected, 70, 70, 70, 70, 70, 70},
    {"ENOSPC", ENOSPC, HostCondition::kDiskFull, 53, 75, 67, 75, 61, 61},
    {"EDQUOT", EDQUOT, HostCondition::kDiskFull, 53, 75, 67, 75, 61, 61},
    {"EFBIG", EFBIG, HostCondition::kFileTooLarge, 53, 75, 75, 75, 61, 61},
    {"ENXIO", ENXIO, HostCondition::kDeviceUnavailable, 68, 68, 68, 68, 68, 68},
    {"ENODEV", ENODEV, HostCondition::kDeviceUnavailable, 68, 68, 68, 68, 68, 68},
    {"ENOMEDIUM", ENOMEDIUM, HostCondition::kNotReady, 71, 71, 71, 71, 71, 71},
    {"EMEDIUMTYPE", EMEDIUMTYPE, HostCondition::kMediaError, 72, 72, 72, 72, 72, 72},
    {"EIO", EIO, HostCondition::kDeviceIoError, 57, 57, 57, 57, 57, 57},
    {"EMFILE", EMFILE, HostCondition::kOther, 53, 75, 75, 75, 75, 75},
    {"ENFILE", ENFILE, HostCondition::kOther, 53, 75, 75, 75, 75, 75},
    {"ENAMETOOLONG", ENAMETOOLONG, HostCondition::kOther, 53, 75, 75, 75, 75, 75},
    {"ELOOP", ELOOP, HostCondition::kOther, 53, 75, 75, 75, 75, 75},
    {"ENOMEM", ENOMEM, HostCondition::kOutOfMemory, 53, 75, 75, 75, 75, 75},
    {"EEXIST", EEXIST, HostCondition::kAlreadyExists, 53, 75, 75, 75, 75, 75},
};

// Checks both steps in a row: errno to condition, then condition and operation to number. For
// ENOSPC that is kDiskFull, then 53, 75, 67, 75, 61 and 61.
TEST(PosixHostConditionTest, EveryErrnoBecomesItsConditionAndError) {
  for (const ErrnoRow& row : kErrnos) {
    SCOPED_TRACE(row.name);
    const HostResult result = HostResultOf(row.host_errno);
    EXPECT_EQ(result.condition, row.condition);
    // The wording of strerror differs between hosts, so the expected text is asked for at run time
    // instead of being written into the table.
    EXPECT_EQ(result.reason, std::strerror(row.host_errno));
    // The lookups take the condition that came back, not the row's, so they test the whole path
    // from errno to number. A wrong condition can therefore fail several of these checks at once,
    // and the condition check above is the one to look at first.
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kOpenForReading, result.condition),
              row.open_for_reading);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kOpenForAppending, result.condition),
              row.open_for_appending);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kCreate, result.condition), row.create);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kRead, result.condition), row.read);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kWrite, result.condition), row.write);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kClose, result.condition), row.close);
  }
}

// Zero needs its own case because strerror(0) commonly gives a text such as "Success", and a
// result that is ok must carry no reason.
TEST(PosixHostConditionTest, SuccessSaysNothing) {
  const HostResult result = HostResultOf(0);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.reason, "");
}

}  // namespace
}  // namespace dalvecor::platform

#endif  // _WIN32
