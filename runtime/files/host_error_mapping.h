// Host error mapping: which numbered run-time error a refusal of the host's
// file services becomes, by the condition the host reported and the
// operation that was refused. The whole mapping is one table in
// host_error_mapping.cc.
//
//   RunTimeErrorFor(kOpenForReading, kNotFound) -> 53 File not found
//   RunTimeErrorFor(kOpenForAppending, kOther)  -> 75 Path/File access error
//   RunTimeErrorFor(kCreate, kDiskFull)         -> 67 Too many files
//   RunTimeErrorFor(kWrite, kDiskFull)          -> 61 Disk full
#ifndef DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_
#define DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_

#include "runtime/platform/file_system.h"

namespace dalvecor {

enum class HostOperation {
  kOpenForReading,    // the open (and the look at what was opened) for reading
  kOpenForAppending,  // the opens for appending, before the file is created
  kCreate,            // creating a missing file for appending
  kRead,              // reading, the append-point search included
  kWrite,             // writing a block, at a line or at close
  kClose,             // handing the file back to the host
};

// condition is a refusal, never kNone.
int RunTimeErrorFor(HostOperation operation, platform::HostCondition condition);

// The reason's text is the host's and stays out of the program's output.
[[noreturn]] void RaiseHostError(HostOperation operation, const platform::HostResult& result);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_
