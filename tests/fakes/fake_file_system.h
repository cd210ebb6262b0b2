// FakeFileSystem: files, directories and special files in memory, told apart
// by case as on Linux; two names may share one file (a link). Every call is
// recorded, and the n-th call of a kind on a file (opened in a given mode, if
// asked) fails on request, once or from then on, with a chosen host
// condition, or
// stores only k bytes, or runs out of memory. Each change moves the file's
// times on; an entry made or removed moves those of ".", the current
// directory. Misuse (a handle never given out, more calls than a set limit)
// fails the test.
//
//   fs.AddFile("DALVECOR.LOG", "abc\r\n");
//   fs.InjectFault({.op = FakeOp::kWrite, .name = "DALVECOR.LOG",
//                   .error = HostCondition::kDiskFull, .store = 3});
//   // an appended file's close:
//   fs.InjectFault({.op = FakeOp::kClose, .mode = OpenMode::kReadWrite});
#ifndef DALVECOR_TESTS_FAKES_FAKE_FILE_SYSTEM_H_
#define DALVECOR_TESTS_FAKES_FAKE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/platform/file_system.h"

namespace dalvecor::platform {
// How GoogleTest shows a condition in a failure: "disk full".
void PrintTo(HostCondition condition, std::ostream* out);
}  // namespace dalvecor::platform

namespace dalvecor::fakes {

// A condition in words, as a test's trace shows it: "disk full".
const char* ConditionName(platform::HostCondition condition);

enum class FakeOp {
  kAny,  // in a fault: every kind of call
  kList,
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kIdentify,
  kIdentifyName,
  kLookAtEntry,
  kSync,
  kClose,
  // Taking a run back.
  kSetLength,
  kRemoveFile,
  kSyncDirectory,
};

struct FakeFault {
  FakeOp op = FakeOp::kAny;
  std::string name = {};  // as given, or as the handle's file was opened; empty: any
  // Opens in this mode, and calls on handles opened in it; unset: any call.
  std::optional<platform::OpenMode> mode = std::nullopt;
  int nth = 1;              // the n-th call matching op and name fails...
  bool persistent = false;  // ...and, when set, every matching call after it
  // kNone with a short store: a short write that names no reason.
  platform::HostCondition error = platform::HostCondition::kDeviceIoError;
  std::size_t store = 0;       // writes: how many of the bytes asked are stored first
  bool out_of_memory = false;  // the call throws std::bad_alloc instead
};

struct FakeCall {
  FakeOp op;
  std::string name;  // as given, or as the handle's file was opened
  platform::OpenMode mode = platform::OpenMode::kRead;  // opens
  std::int64_t offset = 0;                              // reads and writes
  std::size_t size = 0;                                 // asked
  std::size_t done = 0;                                 // read or stored
  std::string stored;                                   // writes: the bytes stored
  platform::HostCondition result = platform::HostCondition::kNone;
};

// A handle it never gave out, or one already closed, fails the test.
class FakeFileSystem : public platform::FileSystem {
 public:
  FakeFileSystem() = default;
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  // The files, set up and changed behind the program's back.
  void AddFile(const std::string& name, std::string bytes = {});
  void AddDirectory(const std::string& name);
  // A FIFO, device or socket: its reads give NUL bytes without end, as
  // /dev/zero does, and its writes find no room, as on /dev/full, so a run
  // that took it for a file would not end. Every open of it gives
  // `open_error` (kNotRegularFile for a socket), or succeeds for kNone.
  void AddSpecialFile(const std::string& name,
                      platform::HostCondition open_error = platform::HostCondition::kNone);
  void Link(const std::string& existing, const std::string& name);
  void SetContents(const std::string& name, std::string bytes);
  void Remove(const std::string& name);
  void SetAccess(const std::string& name, bool readable, bool writable);
  // The host gives no file index for it (some network and FAT volumes): its
  // identity says inode 0.
  void ForgetFileIndex(const std::string& name);
  // A host that gives no file index for any file, now or later made.
  void GiveNoFileIndexes() { no_file_indexes_ = true; }
  // New bytes that leave the times as they were, as FAT's 2-second times may.
  void SetContentsKeepingTimes(const std::string& name, std::string bytes);
  // All files together may hold no more bytes than this; a write past it
  // stores what fits and reports kDiskFull.
  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }
  void SetTime(std::int64_t ns) { now_ns_ = ns; }
  // How far the clock moves for each change made (by default a
  // microsecond, as on a host that gives each change a time of its own; a
  // tick of milliseconds for one of coarse times).
  void SetTimeStep(std::int64_t ns) { time_step_ns_ = ns; }
  // The current directory's size grows by this many bytes an entry, as a real
  // directory's does (an ext4 entry of a short name takes about 40); by
  // default 0, as on a host whose directories tell no size.
  void SetDirectoryBytesPerEntry(std::int64_t bytes) { directory_bytes_per_entry_ = bytes; }
  // What CurrentVolumeTimes says; by default that the host would not say.
  void SetVolumeTimes(platform::TimesKept kept) { volume_times_ = kept; }
  // How often a run has asked what the volume keeps.
  int volume_looks() const { return volume_looks_; }
  // A run that makes more calls than this is a runaway: it is reported as
  // misuse, and every later call fails with kDeviceIoError, so that the run
  // still ends.
  void SetCallLimit(std::size_t calls) { call_limit_ = calls; }
  // What misuse does; by default it fails the running test.
  void SetMisuseHandler(std::function<void(const std::string&)> handler) {
    misuse_handler_ = std::move(handler);
  }

  // --- Links in shared directories ---
  // A symbolic link to `existing`, made by the user running or by another;
  // Open refuses another user's link while the directory is shared (others
  // may write it), as the host does.
  void SymbolicLink(const std::string& existing, const std::string& name, bool owned_by_user);
  void SetDirectoryShared(bool shared) { directory_shared_ = shared; }

  bool Exists(const std::string& name) const;
  // Fails the test for a name that is not a file.
  std::string Contents(const std::string& name) const;
  platform::FileIdentity IdentityOf(const std::string& name) const;
  // How often the file the name reaches now was synced, through any of its
  // names: a file renamed away keeps its count.
  int SyncsOf(const std::string& name) const;

  void InjectFault(const FakeFault& fault) { faults_.push_back({fault, 0}); }
  void ClearFaults() { faults_.clear(); }
  int faults_fired() const { return faults_fired_; }

  const std::vector<FakeCall>& calls() const { return calls_; }
  // The calls of one kind, on one file when a name is given.
  std::vector<FakeCall> CallsOf(FakeOp op, const std::string& name = {}) const;
  std::size_t open_handles() const { return handles_.size(); }

  platform::HostResult VisitCurrentDirectory(const EntryVisitor& visit) override;
  platform::HostResult Open(const std::string& name, platform::OpenMode mode,
                            platform::FileHandle* handle) override;
  platform::HostResult Create(const std::string& name) override;
  platform::HostResult ReadAt(platform::FileHandle handle, std::int64_t offset, char* buffer,
                              std::size_t size, std::size_t* got) override;
  platform::HostResult WriteAt(platform::FileHandle handle, std::int64_t offset, const char* bytes,
                               std::size_t size, std::size_t* stored) override;
  platform::HostResult Identify(platform::FileHandle handle,
                                platform::FileIdentity* identity) override;
  platform::HostResult LookAtEntry(const std::string& name) override;
  platform::HostResult IdentifyName(const std::string& name,
                                    platform::FileIdentity* identity) override;
  platform::HostResult Sync(platform::FileHandle handle) override;
  platform::HostResult Close(platform::FileHandle handle) override;

  // Taking a run back. SetLength is recorded with the length as its offset;
  // SyncDirectoryOf with the name it was given.
  platform::HostResult SetLength(platform::FileHandle handle, std::int64_t length) override;
  platform::HostResult RemoveFile(const std::string& name) override;
  platform::HostResult SyncDirectoryOf(const std::string& name) override;
  platform::TimesKept CurrentVolumeTimes() override {
    ++volume_looks_;
    return volume_times_;
  }

 private:
  struct Node {
    bool directory = false;
    bool special = false;
    // Special files: what every open of it gives.
    platform::HostCondition open_error = platform::HostCondition::kNone;
    std::string bytes;
    std::uint64_t inode = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool readable = true;
    bool writable = true;
    int syncs = 0;  // successful syncs
  };
  enum class LinkOwner { kNone, kUser, kOtherUser };
  struct Entry {
    std::shared_ptr<Node> node;
    std::uint64_t order;                // listings come in the order entries were made
    LinkOwner link = LinkOwner::kNone;  // a symbolic link, and whose
  };
  struct Handle {
    std::shared_ptr<Node> node;
    std::string name;
    platform::OpenMode mode;
  };
  struct ArmedFault {
    FakeFault fault;
    int seen;
  };

  std::shared_ptr<Node> NewNode(bool directory);
  void Touch(Node& node);
  // An entry came or went: the current directory's times move on.
  void EntriesChanged();
  // kNotFound or kPathNotFound when a directory of the path is missing
  // (as the host says for a missing or a plain-file part), else kNone.
  platform::HostCondition CheckPath(const std::string& name) const;
  // kNone and the node, or kNotFound / kPathNotFound as the host would say.
  platform::HostCondition Lookup(const std::string& name, std::shared_ptr<Node>* node) const;
  // The first fault that fires for this call, else nothing; throws for one
  // that runs out of memory.
  std::optional<FakeFault> Fire(FakeOp op, const std::string& name,
                                std::optional<platform::OpenMode> mode = std::nullopt);
  void Misuse(const std::string& what) const;
  FakeCall& Record(FakeOp op, const std::string& name);
  Handle* FindHandle(platform::FileHandle handle);
  std::size_t BytesHeld() const;
  platform::FileIdentity Describe(const Node& node) const;

  std::map<std::string, Entry> entries_;
  std::map<platform::FileHandle, Handle> handles_;
  std::vector<ArmedFault> faults_;
  std::vector<FakeCall> calls_;
  int faults_fired_ = 0;
  std::optional<std::size_t> capacity_;
  std::optional<std::size_t> call_limit_;
  bool runaway_ = false;
  bool directory_shared_ = false;
  bool no_file_indexes_ = false;
  std::function<void(const std::string&)> misuse_handler_;
  std::int64_t now_ns_ = 1'600'000'000'000'000'000;
  std::int64_t time_step_ns_ = 1000;
  platform::TimesKept volume_times_ = platform::TimesKept::kUnknown;
  int volume_looks_ = 0;
  std::uint64_t next_inode_ = 100;
  std::uint64_t next_order_ = 0;
  std::intptr_t next_handle_ = 3;
  std::int64_t directory_bytes_per_entry_ = 0;
  std::shared_ptr<Node> here_;  // ".", the current directory, once it has an entry
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FAKE_FILE_SYSTEM_H_
