// Host error mapping: which numbered run-time error a refusal of the host's
// file services becomes, by the condition the host reported and the
// operation that was refused. The whole mapping is one table in
// host_error_mapping.cc.
//
//   RunTimeErrorFor(kOpenForReading, kNotFound) -> 53 File not found
//   RunTimeErrorFor(kOpenForAppending, kOther)  -> 75 Path/File access error
//   RunTimeErrorFor(kCreate, kDiskFull)         -> 67 Too many files
//   RunTimeErrorFor(kWrite, kDiskFull)          -> 61 Disk full
//
// The error raised carries a line for the user that names the file, what was
// being done and the host's own reason:
//   RaiseHostError(kOpenForAppending, {kAccessDenied, "Permission denied"}, "DALVECOR.LOG")
//     -> 75, "DALVECOR.LOG: cannot open for appending: Permission denied"
#ifndef DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_
#define DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_

#include <string_view>

#include "runtime/control/run_time_error.h"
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

// The detail of a refusal: "FILE: cannot DOING: REASON". `doing` defaults to
// the operation's own words ("open for reading", "append to", ...); a reason
// the host left empty is said in the condition's words. Building it never
// fails: when memory has run out the detail is left empty.
ErrorDetail HostErrorDetail(HostOperation operation, const platform::HostResult& result,
                            std::string_view file, std::string_view doing = {});

// The reason's text is the host's; it goes to standard error with the fatal
// report, never into the program's own output.
[[noreturn]] void RaiseHostError(HostOperation operation, const platform::HostResult& result,
                                 std::string_view file, std::string_view doing = {});

// An error of the file services that is not the host's, with its detail:
// "FILE: cannot DOING: WHY". `not_a_file`: the entry is there but is no
// file of text (a directory, a special file): as a host's failure, nothing
// may take it for a missing file.
[[noreturn]] void RaiseFileError(int number, HostOperation operation, std::string_view file,
                                 std::string_view why, bool not_a_file = false);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_HOST_ERROR_MAPPING_H_
