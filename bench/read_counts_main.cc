// dalvecor_read_counts FIGURES: the program as it is, over the host's file
// system seen through a counter, for the benchmark's figure of how often the
// previous-total read resumed. After the run it writes to FIGURES the number
// of passes over the history file (its openings for reading, the end's sync
// aside, and those that took the history held open: the look at its name
// after a record begins one, the next look ends it), how many of them began past its first byte or
// read nothing at all (the bytes from the last item on were in hand), how many read nothing, and
// the bytes they took: "1825 1824 1823 60412345". Not installed.
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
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
    if (result.ok() && IsHistory(name)) {
      if (mode == OpenMode::kRead) passes_[*handle] = Pass{};
      if (mode == OpenMode::kReadWrite) appending_[*handle] = true;
      held_pass_.reset();
    }
    return result;
  }
  HostResult IdentifyName(const std::string& name,
                          dalvecor::platform::FileIdentity* identity) override {
    if (IsHistory(name)) {
      if (held_pass_) {
        Count(*held_pass_);
        held_pass_.reset();
      } else if (wrote_) {
        held_pass_ = Pass{};
        wrote_ = false;
      }
    }
    return PosixFileSystem::IdentifyName(name, identity);
  }
  HostResult WriteAt(FileHandle handle, std::int64_t offset, const char* bytes_in, std::size_t size,
                     std::size_t* stored) override {
    if (appending_.count(handle) != 0) wrote_ = true;
    return PosixFileSystem::WriteAt(handle, offset, bytes_in, size, stored);
  }
  HostResult ReadAt(FileHandle handle, std::int64_t offset, char* buffer, std::size_t size,
                    std::size_t* got) override {
    HostResult result = PosixFileSystem::ReadAt(handle, offset, buffer, size, got);
    const auto found = passes_.find(handle);
    Pass* pass = found != passes_.end()                   ? &found->second
                 : held_pass_ && appending_.count(handle) ? &*held_pass_
                                                          : nullptr;
    if (pass != nullptr) {
      if (!pass->read) pass->first_offset = offset;
      pass->read = true;
      bytes += static_cast<std::int64_t>(*got);
    }
    return result;
  }
  HostResult Sync(FileHandle handle) override {
    passes_.erase(handle);  // the end's sync, no pass
    return PosixFileSystem::Sync(handle);
  }
  HostResult Close(FileHandle handle) override {
    const auto found = passes_.find(handle);
    if (found != passes_.end()) {
      Count(found->second);
      passes_.erase(found);
    }
    appending_.erase(handle);
    return PosixFileSystem::Close(handle);
  }

  long passes = 0;
  long resumed = 0;
  long in_hand = 0;
  std::int64_t bytes = 0;

 private:
  struct Pass {
    bool read = false;
    std::int64_t first_offset = 0;
  };
  void Count(const Pass& pass) {
    ++passes;
    if (!pass.read) ++in_hand;
    if (!pass.read || pass.first_offset > 0) ++resumed;
  }
  std::map<FileHandle, Pass> passes_;     // history reads open
  std::map<FileHandle, bool> appending_;  // the history open for appending, or held
  std::optional<Pass> held_pass_;         // a pass over the held history
  bool wrote_ = false;                    // a record since the last pass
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
    std::fprintf(figures, "%ld %ld %ld %lld\n", file_system.passes, file_system.resumed,
                 file_system.in_hand, static_cast<long long>(file_system.bytes));
    std::fclose(figures);
  }
  process.Exit(status);
}
