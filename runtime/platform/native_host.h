// The host services of the system this program is built for: a POSIX host,
// or Windows. main() takes its services from here, so that it names neither.
//
//   platform::PrepareProcess();             first thing in main
//   platform::NativeFileSystem file_system; and NativeConsole, NativeClock,
//                                           NativeProcess
#ifndef DALVECOR_RUNTIME_PLATFORM_NATIVE_HOST_H_
#define DALVECOR_RUNTIME_PLATFORM_NATIVE_HOST_H_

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
#else
using NativeFileSystem = PosixFileSystem;
using NativeConsole = PosixConsole;
using NativeClock = PosixClock;
using NativeProcess = PosixProcess;
#endif

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_NATIVE_HOST_H_
