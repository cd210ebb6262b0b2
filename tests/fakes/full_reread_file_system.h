// FullRereadFileSystem: any file system seen through a wrapper whose file
// identities never repeat, so that no resume point of the history file ever
// matches and every previous-total read starts again at the first byte: the
// plain reading that the tests and benchmarks hold the resuming one against.
// Only the change time is made new on every look; device, inode, size and
// kind stay the host's, so links and sizes are told apart as before.
//
//   FullRereadFileSystem full(host.fs);
//   Host h{full, host.console, host.clock, host.process};
//   RunDalvecor(h);   // every read of DALVECOR.LOG begins at offset 0
#ifndef DALVECOR_TESTS_FAKES_FULL_REREAD_FILE_SYSTEM_H_
#define DALVECOR_TESTS_FAKES_FULL_REREAD_FILE_SYSTEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/file_system.h"

namespace dalvecor::fakes {

class FullRereadFileSystem : public platform::FileSystem {
 public:
  explicit FullRereadFileSystem(platform::FileSystem& host) : host_(host) {}

  platform::HostResult VisitCurrentDirectory(const EntryVisitor& visit) override {
    return host_.VisitCurrentDirectory(visit);
  }
  platform::HostResult Open(const std::string& name, platform::OpenMode mode,
                            platform::FileHandle* handle) override {
    return host_.Open(name, mode, handle);
  }
  platform::HostResult Create(const std::string& name) override { return host_.Create(name); }
  platform::HostResult ReadAt(platform::FileHandle handle, std::int64_t offset, char* buffer,
                              std::size_t size, std::size_t* got) override {
    return host_.ReadAt(handle, offset, buffer, size, got);
  }
  platform::HostResult WriteAt(platform::FileHandle handle, std::int64_t offset, const char* bytes,
                               std::size_t size, std::size_t* stored) override {
    return host_.WriteAt(handle, offset, bytes, size, stored);
  }
  platform::HostResult Identify(platform::FileHandle handle,
                                platform::FileIdentity* identity) override {
    const platform::HostResult result = host_.Identify(handle, identity);
    Renew(identity);
    return result;
  }
  platform::HostResult LookAtEntry(const std::string& name) override {
    return host_.LookAtEntry(name);
  }
  platform::HostResult IdentifyName(const std::string& name,
                                    platform::FileIdentity* identity) override {
    const platform::HostResult result = host_.IdentifyName(name, identity);
    Renew(identity);
    return result;
  }
  platform::HostResult Sync(platform::FileHandle handle) override { return host_.Sync(handle); }
  platform::HostResult Close(platform::FileHandle handle) override { return host_.Close(handle); }
  platform::HostResult SetLength(platform::FileHandle handle, std::int64_t length) override {
    return host_.SetLength(handle, length);
  }
  platform::HostResult RemoveFile(const std::string& name) override {
    return host_.RemoveFile(name);
  }
  platform::HostResult SyncDirectoryOf(const std::string& name) override {
    return host_.SyncDirectoryOf(name);
  }
  platform::TimesKept CurrentVolumeTimes() override { return host_.CurrentVolumeTimes(); }

 private:
  // A change time no earlier look gave: the file seems changed every time.
  void Renew(platform::FileIdentity* identity) { identity->changed_ns = --looks_; }

  platform::FileSystem& host_;
  std::int64_t looks_ = 0;
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FULL_REREAD_FILE_SYSTEM_H_
