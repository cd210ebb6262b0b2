// Every host refusal the file services tell apart, by operation: the run-time
// error it becomes. The whole table is pinned, since each number is what a
// user sees in the report.
#include "runtime/files/host_error_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/platform/file_system.h"

namespace dalvecor {
namespace {

struct MappingRow {
  const char* name;
  int host_error;
  int open_for_reading, open_for_appending, create, read, write, close;
};

constexpr MappingRow kMapping[] = {
    // name             host error              open-read open-append create read write close
    {"ENOENT",          ENOENT,                 53, 53, 53, 75, 75, 75},
    {"ENOTDIR",         ENOTDIR,                76, 76, 76, 75, 75, 75},
    {"EACCES",          EACCES,                 75, 75, 75, 75, 75, 75},
    {"EPERM",           EPERM,                  75, 75, 75, 75, 75, 75},
    {"EISDIR",          EISDIR,                 75, 75, 75, 75, 75, 75},
    {"special file",    platform::kSpecialFile, 75, 75, 75, 75, 75, 75},
    {"EBUSY",           EBUSY,                  70, 70, 70, 70, 70, 70},
    {"ETXTBSY",         ETXTBSY,                70, 70, 70, 70, 70, 70},
    {"EAGAIN",          EAGAIN,                 70, 70, 70, 70, 70, 70},
    {"EROFS",           EROFS,                  70, 70, 70, 70, 70, 70},
    {"ENOSPC",          ENOSPC,                 53, 75, 67, 75, 61, 61},
    {"EDQUOT",          EDQUOT,                 53, 75, 67, 75, 61, 61},
    {"EFBIG",           EFBIG,                  53, 75, 75, 75, 61, 61},
    {"ENXIO",           ENXIO,                  68, 68, 68, 68, 68, 68},
    {"ENODEV",          ENODEV,                 68, 68, 68, 68, 68, 68},
    {"ENOMEDIUM",       ENOMEDIUM,              71, 71, 71, 71, 71, 71},
    {"EMEDIUMTYPE",     EMEDIUMTYPE,            72, 72, 72, 72, 72, 72},
    {"EIO",             EIO,                    57, 57, 57, 57, 57, 57},
    {"EMFILE",          EMFILE,                 53, 75, 75, 75, 75, 75},
    {"ENFILE",          ENFILE,                 53, 75, 75, 75, 75, 75},
    {"ENAMETOOLONG",    ENAMETOOLONG,           53, 75, 75, 75, 75, 75},
    {"ELOOP",           ELOOP,                  53, 75, 75, 75, 75, 75},
    {"ENOMEM",          ENOMEM,                 53, 75, 75, 75, 75, 75},
    {"EEXIST",          EEXIST,                 53, 75, 75, 75, 75, 75},
};

TEST(HostErrorMappingTest, EveryRefusalByOperation) {
  for (const MappingRow& row : kMapping) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kOpenForReading, row.host_error), row.open_for_reading);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kOpenForAppending, row.host_error),
              row.open_for_appending);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kCreate, row.host_error), row.create);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kRead, row.host_error), row.read);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kWrite, row.host_error), row.write);
    EXPECT_EQ(RunTimeErrorFor(HostOperation::kClose, row.host_error), row.close);
  }
}

}  // namespace
}  // namespace dalvecor
