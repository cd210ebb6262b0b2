// dalvecor_read_counts FIGURES: the program as it is, over the host's file
// system seen through a counter, for the benchmark's figure of how often the
// previous-total read resumed. After the run it writes to FIGURES the number
// of reads of the history file, how many of them began past its first byte,
// and the bytes they took: "1825 1824 60412345". Not installed.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "runtime/platform/posix_clock.h"
#include "runtime/platform/posix_console.h"
#include "runtime/platform/posix_file_system.h"
#include "runtime/platform/posix_process.h"
#include "tally/dalvecor_program.h"

namespace {

using dalvecor::platform::FileHandle;
using dalvecor::platform::HostResult;
using dalvecor::platform::OpenMode;

bool IsHistory(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upper == "DALVECOR.LOG";
}

class CountingFileSystem : public dalvecor::platform::PosixFileSystem {
 public:
  HostResult Open(const std::string& name, OpenMode mode, FileHandle* handle) override {
    HostResult result = PosixFileSystem::Open(name, mode, handle);
    if (result.ok() && mode == OpenMode::kRead && IsHistory(name)) first_read_[*handle] = true;
    return result;
  }
  HostResult ReadAt(FileHandle handle, std::int64_t offset, char* buffer, std::size_t size,
                    std::size_t* got) override {
    HostResult result = PosixFileSystem::ReadAt(handle, offset, buffer, size, got);
    const auto found = first_read_.find(handle);
    if (found != first_read_.end()) {
      if (found->second) {
        ++reads;  // an opening that reads nothing, as the end's sync, is no read
        if (offset > 0) ++resumed;
      }
      found->second = false;
      bytes += static_cast<std::int64_t>(*got);
    }
    return result;
  }
  HostResult Close(FileHandle handle) override {
    first_read_.erase(handle);
    return PosixFileSystem::Close(handle);
  }

  long reads = 0;
  long resumed = 0;
  std::int64_t bytes = 0;

 private:
  std::map<FileHandle, bool> first_read_;  // history reads open: no read made yet
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: dalvecor_read_counts FIGURES\n", stderr);
    return 2;
  }
  CountingFileSystem file_system;
  dalvecor::platform::PosixConsole console;
  dalvecor::platform::PosixClock clock;
  dalvecor::platform::PosixProcess process;
  dalvecor::Host host{file_system, console, clock, process};
  const int status = dalvecor::RunDalvecor(host);
  if (std::FILE* figures = std::fopen(argv[1], "w")) {
    std::fprintf(figures, "%ld %ld %lld\n", file_system.reads, file_system.resumed,
                 static_cast<long long>(file_system.bytes));
    std::fclose(figures);
  }
  process.Exit(status);
}
