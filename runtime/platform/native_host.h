// The host services of the system this program is built for: a POSIX host,
// or Windows. main() takes its services from here, so that it names neither.
//
//   platform::PrepareProcess();             first thing in main
//   platform::NativeFileSystem file_system; and NativeConsole, NativeClock,
//                                           NativeProcess
//   platform::kSlashStartsAnOption          "/?" and "/help" are options here
//   platform::kTextLineEnd                  "\r\n" on Windows, "\n" elsewhere
#ifndef DALVECOR_RUNTIME_PLATFORM_NATIVE_HOST_H_
#define DALVECOR_RUNTIME_PLATFORM_NATIVE_HOST_H_

#include <string_view>

#if defined(_WIN32)
#include "runtime/platform/windows_clock.h"
#include "runtime/platform/windows_console.h"
#include "runtime/platform/windows_file_system.h"
#include "runtime/platform/windows_process.h"
#else
#include "runtime/platform/posix_clock.h"
#include "runtime/platform/posix_console.h"
#include "runtime/platform/posix_file_system.h"
#include "runtime/platform/posix_process.h"
#endif

namespace dalvecor::platform {

#if defined(_WIN32)
using NativeFileSystem = WindowsFileSystem;
using NativeConsole = WindowsConsole;
using NativeClock = WindowsClock;
using NativeProcess = WindowsProcess;
// An argument that begins with '/' is an option, as DOS and Windows write
// them; a name never begins so there.
inline constexpr bool kSlashStartsAnOption = true;
// Where the manual is, as the package of this host ships it.
inline constexpr std::string_view kManualReference = "dalvecor.txt, beside dalvecor.exe";
// How the host's text files and console lines end: the help and the version
// end their lines so.
inline constexpr std::string_view kTextLineEnd = "\r\n";
#else
using NativeFileSystem = PosixFileSystem;
using NativeConsole = PosixConsole;
using NativeClock = PosixClock;
using NativeProcess = PosixProcess;
// A '/' starts a path here ("/?" alone is the help, as everywhere).
inline constexpr bool kSlashStartsAnOption = false;
inline constexpr std::string_view kManualReference = "man dalvecor";
inline constexpr std::string_view kTextLineEnd = "\n";
#endif

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_NATIVE_HOST_H_
