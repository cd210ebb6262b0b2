// dalvecor: keeps a running total of connection time in DALVECOR.LOG from the
// elapsed lines of KENWALLO.LOG.
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "runtime/control/screen.h"
#include "runtime/control/start_up.h"
#include "runtime/platform/native_host.h"
#include "tally/command_line.h"
#include "tally/dalvecor_program.h"
#include "tally/history_check.h"
#include "tally/total_question.h"

// Memory for the last words. Throwing an exception takes memory of its own;
// when memory has run out and the C++ run time could not set its emergency
// store aside at start-up, the throw of std::bad_alloc would end the process
// with an abort instead of the program's report. So the program keeps a
// reserve, and gives it back the first time an allocation fails, just before
// it throws: the exception, the fatal report's unwinding and the closing of
// the files then have room. The sanitizers keep their own allocator.
#if !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DALVECOR_KEEPS_OWN_ALLOCATOR 1
#endif
#endif
#else
#define DALVECOR_KEEPS_OWN_ALLOCATOR 1
#endif

#ifndef DALVECOR_KEEPS_OWN_ALLOCATOR
namespace {

constexpr std::size_t kReserveBytes = 64 * 1024;  // below the allocator's mapping threshold
void* reserve = nullptr;

void* Allocate(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  // The run ends with its report from here on; the reserve is what that
  // takes.
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#endif

namespace {

bool SetReserveAside() {
#ifndef DALVECOR_KEEPS_OWN_ALLOCATOR
  reserve = std::malloc(kReserveBytes);
  return reserve != nullptr;
#else
  return true;
#endif
}

int Main(int argc, char* argv[], dalvecor::platform::NativeConsole& console) {
  // Help, version and a refused option are answered before anything touches
  // the screen or a file, so that asking for them, or mistyping them, never
  // counts the log again.
  const std::span<const char* const> arguments(argv + 1, argc > 0 ? argc - 1 : 0);
  const dalvecor::CommandLineHost command_line_host{
      .style = dalvecor::platform::kSlashStartsAnOption ? dalvecor::OptionStyle::kDos
                                                        : dalvecor::OptionStyle::kUnix,
      .manual = dalvecor::platform::kManualReference,
      .version = DALVECOR_VERSION,
      .line_end = dalvecor::platform::kTextLineEnd};
  if (const std::optional<int> status =
          dalvecor::AnswerCommandLine(arguments, console, command_line_host)) {
    return *status;
  }

  dalvecor::platform::NativeFileSystem file_system;
  dalvecor::platform::NativeClock clock;
  dalvecor::platform::NativeProcess process;
  dalvecor::Host host{file_system, console, clock, process};
  switch (dalvecor::ReadCommandLine(arguments, command_line_host.style).request) {
    case dalvecor::CommandLineRequest::kTotal:
      return dalvecor::AnswerTotal(host, command_line_host.line_end);
    case dalvecor::CommandLineRequest::kCheck:
      return dalvecor::CheckHistory(host, command_line_host.line_end);
    default: return dalvecor::RunDalvecor(host);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before any file is opened: the standard descriptors are taken, and the
  // signals of a broken pipe and of the file-size limit are ignored.
  dalvecor::platform::PrepareProcess();
  dalvecor::platform::NativeConsole console;
  dalvecor::Screen screen(console);
  if (!SetReserveAside()) std::exit(dalvecor::WriteStartUpFailure(screen, "Out of memory"));
  try {
    return Main(argc, argv, console);
  } catch (const std::bad_alloc&) {
    return dalvecor::WriteStartUpFailure(screen, "Out of memory");
  }
}
