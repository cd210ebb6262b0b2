#include "runtime/files/host_error_mapping.h"

#include <iterator>
#include <new>
#include <string>
#include <utility>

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
// clang-format off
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
// clang-format on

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

std::string_view OperationWords(HostOperation operation) {
  switch (operation) {
    case HostOperation::kOpenForReading: return "open for reading";
    case HostOperation::kOpenForAppending: return "open for appending";
    case HostOperation::kCreate: return "create";
    case HostOperation::kRead: return "read";
    case HostOperation::kWrite: return "write";
    case HostOperation::kClose: return "close";
  }
  return "use";
}

// For a host that gave no text of its own.
std::string_view ConditionWords(HostCondition condition) {
  switch (condition) {
    case HostCondition::kNone: return "no reason given";
    case HostCondition::kNotFound: return "no such file";
    case HostCondition::kPathNotFound: return "no such directory";
    case HostCondition::kAccessDenied: return "access denied";
    case HostCondition::kSharingConflict: return "another program holds the file";
    case HostCondition::kWriteProtected: return "the medium is write-protected";
    case HostCondition::kDiskFull: return "the disk is full";
    case HostCondition::kFileTooLarge: return "the file is too large";
    case HostCondition::kDeviceUnavailable: return "the device is not there";
    case HostCondition::kNotReady: return "the drive is not ready";
    case HostCondition::kMediaError: return "the medium cannot be read";
    case HostCondition::kDeviceIoError: return "input/output error";
    case HostCondition::kWriteFault: return "the device failed to write";
    case HostCondition::kAlreadyExists: return "the file exists already";
    case HostCondition::kNotRegularFile: return "not a regular file";
    case HostCondition::kOutOfMemory: return "out of memory";
    case HostCondition::kOther: return "refused by the host";
  }
  return "refused by the host";
}

ErrorDetail FileErrorDetail(HostOperation operation, std::string_view file, std::string_view doing,
                            std::string_view why) {
  ErrorDetail detail;
  try {
    detail.text.reserve(file.size() + doing.size() + why.size() + 32);
    detail.text.append(file).append(": cannot ");
    detail.text.append(doing.empty() ? OperationWords(operation) : doing);
    detail.text.append(": ").append(why);
  } catch (const std::bad_alloc&) {
    detail.text.clear();  // the number alone is reported
  }
  return detail;
}

}  // namespace

int RunTimeErrorFor(HostOperation operation, HostCondition condition) {
  for (const HostErrorRow& row : kRows) {
    if (row.condition == condition) return Column(row, operation);
  }
  return Column(kRows[std::size(kRows) - 1], operation);  // as kOther
}

ErrorDetail HostErrorDetail(HostOperation operation, const platform::HostResult& result,
                            std::string_view file, std::string_view doing) {
  ErrorDetail detail = FileErrorDetail(
      operation, file, doing,
      result.reason.empty() ? ConditionWords(result.condition) : std::string_view(result.reason));
  detail.file_missing = result.condition == HostCondition::kNotFound ||
                        result.condition == HostCondition::kPathNotFound;
  detail.host_failure = !detail.file_missing;
  return detail;
}

void RaiseHostError(HostOperation operation, const platform::HostResult& result,
                    std::string_view file, std::string_view doing) {
  RaiseError(RunTimeErrorFor(operation, result.condition),
             HostErrorDetail(operation, result, file, doing));
}

void RaiseFileError(int number, HostOperation operation, std::string_view file,
                    std::string_view why, bool not_a_file) {
  ErrorDetail detail = FileErrorDetail(operation, file, {}, why);
  detail.host_failure = not_a_file;
  RaiseError(number, std::move(detail));
}

}  // namespace dalvecor
