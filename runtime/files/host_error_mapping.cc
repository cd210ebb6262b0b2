#include "runtime/files/host_error_mapping.h"

#include <cerrno>

#include "runtime/control/error_number.h"
#include "runtime/platform/file_system.h"
#include "runtime/control/run_time_error.h"

namespace dalvecor {
namespace {

struct HostErrorRow {
  int host_error;
  int open_for_reading;
  int open_for_appending;
  int create;
  int read;
  int write;
  int close;
};

// What each host refusal means to the program. The causes the file services
// tell apart become these errnos on a POSIX host:
// - a missing directory of the path: ENOTDIR, and ENOENT when the name's
//   directory is the part missing (the caller turns that ENOENT into ENOTDIR);
// - access denied: EACCES, EPERM; a sharing or lock conflict: EBUSY, ETXTBSY,
//   EAGAIN (what a mandatory lock refuses with);
// - a directory named like the file: EISDIR, access denied as on a disk whose
//   directory entry is not a file; and so is a FIFO or a socket that the host
//   will not open as asked (platform::kSpecialFile, which the file services
//   give for the host's ENXIO there);
// - disk full: ENOSPC, EDQUOT, and EFBIG, a file that may grow no more; on
//   creating, a full disk or quota is a directory with no room for the entry;
// - the device conditions: write-protected (EROFS), no such drive (ENXIO,
//   ENODEV), drive not ready (ENOMEDIUM), unreadable medium (EMEDIUMTYPE) and
//   every other device failure (EIO).
// The host has no report for a write fault of its own, so 25 never arises.
constexpr HostErrorRow kRows[] = {
    // host error   open-read  open-append  create  read  write  close
    {ENOENT,        53,        53,          53,     75,   75,    75},
    {ENOTDIR,       76,        76,          76,     75,   75,    75},
    {EACCES,        75,        75,          75,     75,   75,    75},
    {EPERM,         75,        75,          75,     75,   75,    75},
    {EISDIR,        75,        75,          75,     75,   75,    75},
    {platform::kSpecialFile,
                    75,        75,          75,     75,   75,    75},
    {EBUSY,         70,        70,          70,     70,   70,    70},
    {ETXTBSY,       70,        70,          70,     70,   70,    70},
    {EAGAIN,        70,        70,          70,     70,   70,    70},
    {EROFS,         70,        70,          70,     70,   70,    70},
    {ENOSPC,        53,        75,          67,     75,   61,    61},
    {EDQUOT,        53,        75,          67,     75,   61,    61},
    {EFBIG,         53,        75,          75,     75,   61,    61},
    {ENXIO,         68,        68,          68,     68,   68,    68},
    {ENODEV,        68,        68,          68,     68,   68,    68},
#ifdef ENOMEDIUM
    {ENOMEDIUM,     71,        71,          71,     71,   71,    71},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE,   72,        72,          72,     72,   72,    72},
#endif
    {EIO,           57,        57,          57,     57,   57,    57},
};

// Everything else: no free handle (EMFILE, ENFILE), a name too long or
// looping, and the rest. An opening for reading calls any refusal "not
// found"; the other operations call it an access error.
constexpr HostErrorRow kAnyOther = {0, 53, 75, 75, 75, 75, 75};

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

int RunTimeErrorFor(HostOperation operation, int host_error) {
  for (const HostErrorRow& row : kRows) {
    if (row.host_error == host_error) return Column(row, operation);
  }
  return Column(kAnyOther, operation);
}

void RaiseHostError(HostOperation operation, int host_error) {
  RaiseError(RunTimeErrorFor(operation, host_error));
}

}  // namespace dalvecor
