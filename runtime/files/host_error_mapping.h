// Host error mapping: which numbered run-time error a refusal of the host's
// file services becomes, by the operation that was refused. The whole mapping
// is one table in host_error_mapping.cc.
//
//   RunTimeErrorFor(HostOperation::kOpenForReading, ENOENT)   -> 53 File not found
//   RunTimeErrorFor(HostOperation::kOpenForAppending, EMFILE) -> 75 Path/File access error
//   RunTimeErrorFor(HostOperation::kCreate, ENOSPC)           -> 67 Too many files
//   RunTimeErrorFor(HostOperation::kWrite, ENOSPC)            -> 61 Disk full
#ifndef DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_
#define DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_

namespace dalvecor {

enum class HostOperation {
  kOpenForReading,    // the open (and the look at what was opened) for reading
  kOpenForAppending,  // the opens for appending, before the file is created
  kCreate,            // creating a missing file for appending
  kRead,              // reading, the append-point search included
  kWrite,             // writing a block, at a line or at close
  kClose,             // handing the file back to the host
};

// host_error is a POSIX errno value, never 0.
int RunTimeErrorFor(HostOperation operation, int host_error);

[[noreturn]] void RaiseHostError(HostOperation operation, int host_error);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_
