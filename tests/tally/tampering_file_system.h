// TamperingFileSystem: a FakeFileSystem seen through a wrapper that changes
// one file behind the program's back at a chosen moment: right after the
// n-th close of the file opened for reading (between a read and the append
// that follows it), after the n-th write to it (inside an append), or after
// the n-th close of it opened for reading and writing (between an append and
// the next read). While the program holds the file open between its openings
// and only looks at it (at its name, or at its handle where the volume's
// times tell every change), those moments come just before the look that
// begins the append (after a read) or the next read (after a write). Every
// call goes on to the fake, which records them.
//
//   TamperingFileSystem tampering(host.fs, "DALVECOR.LOG", Moment::kAfterAppend, 1,
//                                 [](FakeFileSystem& fs) { fs.SetContents(...); });
//   Host h{tampering, host.console, host.clock, host.process};
#ifndef DALVECOR_TESTS_TALLY_TAMPERING_FILE_SYSTEM_H_
#define DALVECOR_TESTS_TALLY_TAMPERING_FILE_SYSTEM_H_

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/fake_file_system.h"

namespace dalvecor::fakes {

enum class Moment { kAfterRead, kDuringAppend, kAfterAppend };

class TamperingFileSystem : public platform::FileSystem {
 public:
  TamperingFileSystem(FakeFileSystem& fake, std::string name, Moment moment, int nth,
                      std::function<void(FakeFileSystem&)> change)
      : fake_(fake),
        name_(std::move(name)),
        moment_(moment),
        nth_(nth),
        change_(std::move(change)) {}

  platform::HostResult VisitCurrentDirectory(const EntryVisitor& visit) override {
    return fake_.VisitCurrentDirectory(visit);
  }
  platform::HostResult Open(const std::string& name, platform::OpenMode mode,
                            platform::FileHandle* handle) override {
    const platform::HostResult result = fake_.Open(name, mode, handle);
    if (result.ok() && name == name_) {
      modes_[*handle] = mode;
      phase_ = Phase::kNone;  // an opening by name: its close is the moment
    }
    return result;
  }
  platform::HostResult Create(const std::string& name) override { return fake_.Create(name); }
  platform::HostResult ReadAt(platform::FileHandle handle, std::int64_t offset, char* buffer,
                              std::size_t size, std::size_t* got) override {
    return fake_.ReadAt(handle, offset, buffer, size, got);
  }
  platform::HostResult WriteAt(platform::FileHandle handle, std::int64_t offset, const char* bytes,
                               std::size_t size, std::size_t* stored) override {
    const platform::HostResult result = fake_.WriteAt(handle, offset, bytes, size, stored);
    if (modes_.count(handle) != 0) {
      Count(Moment::kDuringAppend);
      phase_ = Phase::kWritten;
    }
    return result;
  }
  platform::HostResult Identify(platform::FileHandle handle,
                                platform::FileIdentity* identity) override {
    if (modes_.count(handle) != 0) {
      // The first look after a write is at what was written; any other is
      // the look that begins an opening, as one at the name is.
      if (phase_ == Phase::kWritten) {
        phase_ = Phase::kWrittenLooked;
      } else {
        LookBeginsOpening();
      }
    }
    return fake_.Identify(handle, identity);
  }
  platform::HostResult LookAtEntry(const std::string& name) override {
    return fake_.LookAtEntry(name);
  }
  platform::HostResult IdentifyName(const std::string& name,
                                    platform::FileIdentity* identity) override {
    if (name == name_) LookBeginsOpening();
    return fake_.IdentifyName(name, identity);
  }
  platform::HostResult Sync(platform::FileHandle handle) override { return fake_.Sync(handle); }
  platform::HostResult SetLength(platform::FileHandle handle, std::int64_t length) override {
    return fake_.SetLength(handle, length);
  }
  platform::HostResult RemoveFile(const std::string& name) override {
    return fake_.RemoveFile(name);
  }
  platform::HostResult SyncDirectoryOf(const std::string& name) override {
    return fake_.SyncDirectoryOf(name);
  }
  platform::TimesKept CurrentVolumeTimes() override { return fake_.CurrentVolumeTimes(); }
  platform::HostResult Close(platform::FileHandle handle) override {
    const platform::HostResult result = fake_.Close(handle);
    const auto found = modes_.find(handle);
    if (found != modes_.end()) {
      const platform::OpenMode mode = found->second;
      modes_.erase(found);
      if (mode == platform::OpenMode::kRead) Count(Moment::kAfterRead);
      if (mode == platform::OpenMode::kReadWrite &&
          (phase_ == Phase::kWritten || phase_ == Phase::kWrittenLooked)) {
        Count(Moment::kAfterAppend);
      }
      phase_ = Phase::kNone;
    }
    return result;
  }

 private:
  // A look at the held file that begins its next opening: the read's after
  // an append, the append's after a read.
  void LookBeginsOpening() {
    if (phase_ == Phase::kWritten || phase_ == Phase::kWrittenLooked) {
      Count(Moment::kAfterAppend);
      phase_ = Phase::kReading;
    } else if (phase_ == Phase::kReading) {
      Count(Moment::kAfterRead);
      phase_ = Phase::kAppending;
    }
  }
  void Count(Moment moment) {
    if (moment == moment_ && ++seen_ == nth_) change_(fake_);
  }

  FakeFileSystem& fake_;
  std::string name_;
  Moment moment_;
  int nth_;
  std::function<void(FakeFileSystem&)> change_;
  int seen_ = 0;
  std::map<platform::FileHandle, platform::OpenMode> modes_;
  // Where the held file's openings stand: written to (and looked at since),
  // opened for reading by a look at its name or handle, then for the append
  // by the next look.
  enum class Phase { kNone, kWritten, kWrittenLooked, kReading, kAppending };
  Phase phase_ = Phase::kNone;
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_TALLY_TAMPERING_FILE_SYSTEM_H_
