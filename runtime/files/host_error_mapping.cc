#include "runtime/files/host_error_mapping.h"

#include <iterator>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"

namespace dalvecor {
namespace {

using platform::HostCondition;

struct HostErrorRow {
  HostCondition condition;
  int open_for_reading;
  int open_for_appending;
  int create;
  int read;
  int write;
  int close;
};

// What each host refusal means to the program:
// - a directory named like the file, and a FIFO or a socket that the host
//   will not open as asked, are denied access as on a disk whose directory
//   entry is not a file;
// - a full disk or quota on creating is a directory with no room for the
//   entry; a file that may grow no more is a full disk once written to;
// - an opening for reading calls any refusal it has no row for "not found";
//   the other operations call it an access error.
constexpr HostErrorRow kRows[] = {
    // condition                         open-read  open-append  create  read  write  close
    {HostCondition::kNotFound,          53,        53,          53,     75,   75,    75},
    {HostCondition::kPathNotFound,      76,        76,          76,     75,   75,    75},
    {HostCondition::kAccessDenied,      75,        75,          75,     75,   75,    75},
    {HostCondition::kNotRegularFile,    75,        75,          75,     75,   75,    75},
    {HostCondition::kSharingConflict,   70,        70,          70,     70,   70,    70},
    {HostCondition::kWriteProtected,    70,        70,          70,     70,   70,    70},
    {HostCondition::kDiskFull,          53,        75,          67,     75,   61,    61},
    {HostCondition::kFileTooLarge,      53,        75,          75,     75,   61,    61},
    {HostCondition::kDeviceUnavailable, 68,        68,          68,     68,   68,    68},
    {HostCondition::kNotReady,          71,        71,          71,     71,   71,    71},
    {HostCondition::kMediaError,        72,        72,          72,     72,   72,    72},
    {HostCondition::kDeviceIoError,     57,        57,          57,     57,   57,    57},
    {HostCondition::kWriteFault,        25,        25,          25,     25,   25,    25},
    {HostCondition::kAlreadyExists,     53,        75,          75,     75,   75,    75},
    {HostCondition::kOutOfMemory,       53,        75,          75,     75,   75,    75},
    {HostCondition::kOther,             53,        75,          75,     75,   75,    75},
};

int Column(const HostErrorRow& row, HostOperation operation) {
  switch (operation) {
    case HostOperation::kOpenForReading: return row.open_for_reading;
    case HostOperation::kOpenForAppending: return row.open_for_appending;
    case HostOperation::kCreate: return row.create;
    case HostOperation::kRead: return row.read;
    case HostOperation::kWrite: return row.write;
    case HostOperation::kClose: return row.close;
  }
  return kUnprintableError;
}

}  // namespace

int RunTimeErrorFor(HostOperation operation, HostCondition condition) {
  for (const HostErrorRow& row : kRows) {
    if (row.condition == condition) return Column(row, operation);
  }
  return Column(kRows[std::size(kRows) - 1], operation);  // as kOther
}

void RaiseHostError(HostOperation operation, const platform::HostResult& result) {
  RaiseError(RunTimeErrorFor(operation, result.condition));
}

}  // namespace dalvecor
