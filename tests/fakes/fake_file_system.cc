/*
 * Simulates a volume in memory, with tests on one side and the program's file calls on the other.
 * Names lead to entries, and entries to nodes that hold the bytes and times; links and open
 * handles share a node, which therefore outlives its name. Helpers for tests change this state
 * directly and report wrong use through Misuse. The host operations first log their call, then let
 * Fire answer with an armed fault, and otherwise work on the nodes. Both sides move one simulated
 * clock forward, so changes show up in the identities handed out.
 */
#include "tests/fakes/fake_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <set>
#include <utility>

namespace dalvecor::platform {
// GoogleTest finds PrintTo through the namespace of the printed type, so it has to be in platform,
// not in fakes. Failed comparisons then show a condition by name.
void PrintTo(HostCondition condition, std::ostream* out) {
  *out << fakes::ConditionName(condition);
}
}  // namespace dalvecor::platform

namespace dalvecor::fakes {

using platform::FileHandle;
using platform::FileIdentity;
using platform::FileKind;
using platform::HostCondition;
using platform::HostResult;
using platform::OpenMode;
using C = platform::HostCondition;

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// condition added later. The last return serves a value outside the list.
const char* ConditionName(HostCondition condition) {
  switch (condition) {
    case C::kNone: return "none";
    case C::kNotFound: return "not found";
    case C::kPathNotFound: return "path not found";
    case C::kAccessDenied: return "access denied";
    case C::kSharingConflict: return "sharing conflict";
    case C::kWriteProtected: return "write-protected";
    case C::kDiskFull: return "disk full";
    case C::kFileTooLarge: return "file too large";
    case C::kDeviceUnavailable: return "device unavailable";
    case C::kNotReady: return "not ready";
    case C::kMediaError: return "media error";
    case C::kDeviceIoError: return "device I/O error";
    case C::kWriteFault: return "write fault";
    case C::kAlreadyExists: return "already exists";
    case C::kNotRegularFile: return "not a regular file";
    case C::kOutOfMemory: return "out of memory";
    case C::kOther: return "other";
  }
  return "other";
}

namespace {

// The fake's reason for a refusal names the condition, as a host's text would.
HostResult Answer(FakeCall& call, HostCondition condition) {
  // The condition goes into the log entry as well as to the caller, so a test can read afterwards
  // what the program was told.
  call.result = condition;
  if (condition == C::kNone) return {};
  return {condition, std::string(ConditionName(condition)) + " (fake file system)"};
}

}  // namespace

// Inode numbers count upwards and are not reused, so a file removed and made again under the same
// name has another identity.
std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::NewNode(bool directory) {
  auto node = std::make_shared<Node>();
  node->directory = directory;
  node->inode = next_inode_++;
  Touch(*node);
  return node;
}

// The clock steps before it is read, so with a step other than zero two changes in a row get
// different times.
void FakeFileSystem::Touch(Node& node) {
  now_ns_ += time_step_ns_;
  node.modified_ns = now_ns_;
  node.changed_ns = now_ns_;
}

// An existing name is reported and its entry then replaced; handles on the old node keep that
// node. Unlike Create, this does not check that the parent folder exists, and a file added under a
// missing one is later answered with kNotFound by Lookup.
void FakeFileSystem::AddFile(const std::string& name, std::string bytes) {
  if (entries_.count(name) != 0) Misuse(name + " exists");
  auto node = NewNode(false);
  node->bytes = std::move(bytes);
  // The running order number makes a listing follow the order in which entries were made, not the
  // order of their names.
  entries_[name] = Entry{node, next_order_++};
  EntriesChanged();
}

void FakeFileSystem::AddDirectory(const std::string& name) {
  if (entries_.count(name) != 0) Misuse(name + " exists");
  entries_[name] = Entry{NewNode(true), next_order_++};
  EntriesChanged();
}

// With kNone as open_error the file opens, its reads then give zero bytes and its writes store
// nothing and answer kDiskFull. Any other condition is what Open answers.
void FakeFileSystem::AddSpecialFile(const std::string& name, HostCondition open_error) {
  if (entries_.count(name) != 0) Misuse(name + " exists");
  auto node = NewNode(false);
  node->special = true;
  node->open_error = open_error;
  entries_[name] = Entry{node, next_order_++};
  EntriesChanged();
}

// Both names share one node, so a write through either shows through both, and they have the same
// inode.
void FakeFileSystem::Link(const std::string& existing, const std::string& name) {
  auto found = entries_.find(existing);
  if (found == entries_.end()) {
    Misuse("no " + existing + " to link to");
    return;
  }
  std::shared_ptr<Node> node = found->second.node;
  entries_[name] = Entry{node, next_order_++};
  EntriesChanged();
  // A new name alters the file's status but not its bytes, so the modification time stays.
  node->changed_ns = (now_ns_ += time_step_ns_);
}

// A symbolic link is a second entry for the same node plus a mark of who owns it, which Open looks
// at. It does not follow a name: removing the target leaves the link working.
void FakeFileSystem::SymbolicLink(const std::string& existing, const std::string& name,
                                  bool owned_by_user) {
  Link(existing, name);
  auto made = entries_.find(name);
  // Link adds nothing when the target does not exist, so the entry may be absent.
  if (made != entries_.end()) {
    made->second.link = owned_by_user ? LinkOwner::kUser : LinkOwner::kOtherUser;
  }
}

// The bytes change inside the same node, so the inode stays and open handles see the new contents.
void FakeFileSystem::SetContents(const std::string& name, std::string bytes) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    AddFile(name, std::move(bytes));
    return;
  }
  found->second.node->bytes = std::move(bytes);
  Touch(*found->second.node);
}

void FakeFileSystem::Remove(const std::string& name) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    Misuse("no " + name + " to remove");
    return;
  }
  // The file loses a name: its change time moves on, as on a real volume,
  // for whoever still holds it open.
  found->second.node->changed_ns = (now_ns_ += time_step_ns_);
  entries_.erase(found);
  EntriesChanged();
}

// The flags are looked at when a file is opened. Handles already given out keep the access they
// were opened with.
void FakeFileSystem::SetAccess(const std::string& name, bool readable, bool writable) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    Misuse("no " + name);
    return;
  }
  found->second.node->readable = readable;
  found->second.node->writable = writable;
  found->second.node->changed_ns = (now_ns_ += time_step_ns_);
}

void FakeFileSystem::ForgetFileIndex(const std::string& name) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    Misuse("no " + name);
    return;
  }
  found->second.node->inode = 0;
}

// Leaves out Touch on purpose of its name: contents of the same length give an identity equal to
// the one before, and another length shows only in the size.
void FakeFileSystem::SetContentsKeepingTimes(const std::string& name, std::string bytes) {
  auto found = entries_.find(name);
  if (found == entries_.end() || found->second.node->directory) {
    Misuse("no file " + name);
    return;
  }
  found->second.node->bytes = std::move(bytes);
}

bool FakeFileSystem::Exists(const std::string& name) const { return entries_.count(name) != 0; }

std::string FakeFileSystem::Contents(const std::string& name) const {
  auto found = entries_.find(name);
  if (found == entries_.end() || found->second.node->directory) {
    Misuse("no file " + name);
    return {};
  }
  return found->second.node->bytes;
}

// The count belongs to the node, so syncs through all its names add up. A sync answered by a fault
// is not in it.
int FakeFileSystem::SyncsOf(const std::string& name) const {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    Misuse("no " + name);
    return 0;
  }
  return found->second.node->syncs;
}

FileIdentity FakeFileSystem::IdentityOf(const std::string& name) const {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    Misuse("no " + name);
    return {};
  }
  return Describe(*found->second.node);
}

// An empty name matches calls on every name, but the operation must be equal: kAny is no wildcard
// here as it is in Fire. The calls come back oldest first.
std::vector<FakeCall> FakeFileSystem::CallsOf(FakeOp op, const std::string& name) const {
  std::vector<FakeCall> chosen;
  for (const FakeCall& call : calls_) {
    if (call.op == op && (name.empty() || call.name == name)) chosen.push_back(call);
  }
  return chosen;
}

FileIdentity FakeFileSystem::Describe(const Node& node) const {
  FileIdentity identity;
  identity.device = 1;
  identity.inode = no_file_indexes_ ? 0 : node.inode;
  identity.size = static_cast<std::int64_t>(node.bytes.size());
  // The current folder has no bytes of its own, so its size comes from the entries directly in it.
  // With three such names and 32 bytes per entry it is 96; a name like "LOGS/A.LOG" adds nothing.
  if (&node == here_.get()) {
    identity.size = 0;
    for (const auto& [name, entry] : entries_) {
      if (name.find('/') == std::string::npos) identity.size += directory_bytes_per_entry_;
    }
  }
  identity.modified_ns = node.modified_ns;
  identity.changed_ns = node.changed_ns;
  identity.kind = node.directory ? FileKind::kDirectory
                  : node.special ? FileKind::kOther
                                 : FileKind::kRegular;
  return identity;
}

// Looks at the folders leading to a name, not at the name itself. For "A/B/C.LOG" it checks "A"
// and then "A/B". A folder that does not exist gives kNotFound, a file in a folder's place
// kPathNotFound, and a name without a slash passes.
HostCondition FakeFileSystem::CheckPath(const std::string& name) const {
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    auto directory = entries_.find(name.substr(0, slash));
    if (directory == entries_.end()) return C::kNotFound;
    if (!directory->second.node->directory) return C::kPathNotFound;
  }
  return C::kNone;
}

// The node for the current folder is made at the first change. Until then "." is looked up like
// any other name.
void FakeFileSystem::EntriesChanged() {
  if (!here_) here_ = NewNode(true);
  Touch(*here_);
}

// The node is set only together with kNone, so callers must check the answer before they use it.
HostCondition FakeFileSystem::Lookup(const std::string& name, std::shared_ptr<Node>* node) const {
  if (name == "." && here_) {
    *node = here_;
    return C::kNone;
  }
  if (HostCondition missing = CheckPath(name); missing != C::kNone) return missing;
  auto found = entries_.find(name);
  if (found == entries_.end()) return C::kNotFound;
  *node = found->second.node;
  return C::kNone;
}

// Reports and returns, since ADD_FAILURE does not end the test. Callers have to find their own way
// out afterwards.
void FakeFileSystem::Misuse(const std::string& what) const {
  if (misuse_handler_) {
    misuse_handler_("fake file system: " + what);
  } else {
    ADD_FAILURE() << "fake file system: " << what;
  }
}

std::optional<FakeFault> FakeFileSystem::Fire(FakeOp op, const std::string& name,
                                              std::optional<OpenMode> mode) {
  // Once the call limit is passed, every operation that asks here fails, which gives a looping run
  // a reason to stop. These answers are not counted in faults_fired_.
  if (runaway_) return FakeFault{.op = op, .error = C::kDeviceIoError};
  std::optional<FakeFault> fired;
  for (ArmedFault& armed : faults_) {
    const FakeFault& fault = armed.fault;
    if (fault.op != FakeOp::kAny && fault.op != op) continue;
    if (!fault.name.empty() && fault.name != name) continue;
    // An operation without a mode, such as Create, does not match a fault that names one.
    if (fault.mode && fault.mode != mode) continue;
    // Every matching fault counts the call, even when an earlier one already answers it. With nth
    // 2 the first match passes and the second fires; the third fires again only if the fault is
    // persistent.
    ++armed.seen;
    const bool fires = armed.seen == fault.nth || (fault.persistent && armed.seen > fault.nth);
    if (fires && !fired) fired = fault;
  }
  if (!fired) return fired;
  ++faults_fired_;
  // Thrown after the call was logged and the fault counted, so both can still be checked once the
  // exception has passed.
  if (fired->out_of_memory) throw std::bad_alloc();
  return fired;
}

FakeCall& FakeFileSystem::Record(FakeOp op, const std::string& name) {
  FakeCall call;
  call.op = op;
  call.name = name;
  calls_.push_back(std::move(call));
  // With a limit of 100 the 101st call trips it. The flag is set before the report, so the misuse
  // is reported once and not again for each later call.
  if (call_limit_ && calls_.size() > *call_limit_ && !runaway_) {
    runaway_ = true;
    Misuse("more than " + std::to_string(*call_limit_) + " calls: a run that does not end");
  }
  return calls_.back();
}

// Gives null after reporting the misuse, and the operations turn that into kOther. The pointer
// leads into handles_ and ends with the entry, which matters in Close.
FakeFileSystem::Handle* FakeFileSystem::FindHandle(FileHandle handle) {
  auto found = handles_.find(handle);
  if (found == handles_.end()) {
    Misuse("handle " + std::to_string(static_cast<std::intptr_t>(handle)) +
           " was never given out or is closed");
    return nullptr;
  }
  return &found->second;
}

// What counts is nodes, not names: ten bytes under two names and open as well are ten bytes. A
// removed file takes up room until its last handle is closed, as on a POSIX volume.
std::size_t FakeFileSystem::BytesHeld() const {
  std::set<const Node*> counted;
  std::size_t total = 0;
  for (const auto& [name, entry] : entries_) {
    if (counted.insert(entry.node.get()).second) total += entry.node->bytes.size();
  }
  for (const auto& [number, handle] : handles_) {  // unlinked but still open
    if (counted.insert(handle.node.get()).second) total += handle.node->bytes.size();
  }
  return total;
}

HostResult FakeFileSystem::VisitCurrentDirectory(const EntryVisitor& visit) {
  FakeCall& call = Record(FakeOp::kList, {});
  if (auto fault = Fire(FakeOp::kList, {})) return Answer(call, fault->error);
  // The names are copied and sorted before the first visit, so a visitor may add or remove entries
  // without disturbing the loop.
  std::vector<std::pair<std::uint64_t, std::string>> ordered;
  for (const auto& [name, entry] : entries_) {
    if (name.find('/') == std::string::npos) ordered.emplace_back(entry.order, name);
  }
  std::sort(ordered.begin(), ordered.end());
  for (const auto& [order, name] : ordered) {
    // A visitor that returns false ends the listing early, and the result is still a success.
    if (!visit(name)) break;
  }
  return {};
}

HostResult FakeFileSystem::Open(const std::string& name, OpenMode mode, FileHandle* handle) {
  FakeCall& call = Record(FakeOp::kOpen, name);
  call.mode = mode;
  if (auto fault = Fire(FakeOp::kOpen, name, mode)) return Answer(call, fault->error);
  std::shared_ptr<Node> node;
  if (HostCondition missing = Lookup(name, &node); missing != C::kNone)
    return Answer(call, missing);
  // In a shared directory a link owned by another user is refused before the file behind it is
  // examined, with a reason of its own in place of Answer's text.
  if (const auto entry = entries_.find(name);
      directory_shared_ && entry != entries_.end() && entry->second.link == LinkOwner::kOtherUser) {
    call.result = C::kAccessDenied;
    return {C::kAccessDenied, platform::kSharedDirectoryLinkReason};
  }
  // A folder may be opened for reading, and can then be identified or synced, but ReadAt refuses
  // it.
  if (node->directory && mode != OpenMode::kRead) return Answer(call, C::kNotRegularFile);
  if (node->special && node->open_error != C::kNone) return Answer(call, node->open_error);
  // Read-write counts as both, so it needs both access flags.
  const bool reads = mode != OpenMode::kWriteOnly;
  const bool writes = mode != OpenMode::kRead;
  if ((reads && !node->readable) || (writes && !node->writable))
    return Answer(call, C::kAccessDenied);
  *handle = FileHandle{next_handle_++};
  // Handle numbers go up and are not given out twice, so the use of a closed handle is noticed
  // instead of reaching a newer file. The entry shares the node, which keeps it alive after a
  // removal.
  handles_[*handle] = Handle{node, name, mode};
  return {};
}

// Makes an empty file without opening it. An existing name of whatever kind is refused, so nothing
// gets overwritten.
HostResult FakeFileSystem::Create(const std::string& name) {
  FakeCall& call = Record(FakeOp::kCreate, name);
  if (auto fault = Fire(FakeOp::kCreate, name)) return Answer(call, fault->error);
  if (HostCondition missing = CheckPath(name); missing != C::kNone) return Answer(call, missing);
  if (entries_.count(name) != 0) return Answer(call, C::kAlreadyExists);
  entries_[name] = Entry{NewNode(false), next_order_++};
  EntriesChanged();
  return {};
}

HostResult FakeFileSystem::ReadAt(FileHandle handle, std::int64_t offset, char* buffer,
                                  std::size_t size, std::size_t* got) {
  *got = 0;
  // Looked up before the call is logged because the log takes the name from it; a call on a bad
  // handle is logged with an empty name.
  Handle* open = FindHandle(handle);
  FakeCall& call = Record(FakeOp::kRead, open != nullptr ? open->name : std::string());
  call.offset = offset;
  call.size = size;
  if (open == nullptr) return Answer(call, C::kOther);
  if (auto fault = Fire(FakeOp::kRead, open->name, open->mode)) return Answer(call, fault->error);
  if (open->mode == OpenMode::kWriteOnly) return Answer(call, C::kOther);
  if (open->node->directory) return Answer(call, C::kNotRegularFile);
  // Must come before the cast to an unsigned type below, where -1 would become a huge offset and
  // pass for the end of the file.
  if (offset < 0) return Answer(call, C::kOther);
  if (open->node->special) {
    std::memset(buffer, 0, size);
    *got = size;
    call.done = size;
    return {};
  }
  const std::string& bytes = open->node->bytes;
  // At or past the end the read succeeds with nothing. Before it, what remains sets the limit:
  // from offset 7 of ten bytes a read of 32 gets 3.
  if (static_cast<std::size_t>(offset) >= bytes.size()) return {};
  *got = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, *got);
  call.done = *got;
  return {};
}

HostResult FakeFileSystem::WriteAt(FileHandle handle, std::int64_t offset, const char* bytes,
                                   std::size_t size, std::size_t* stored) {
  *stored = 0;
  Handle* open = FindHandle(handle);
  FakeCall& call = Record(FakeOp::kWrite, open != nullptr ? open->name : std::string());
  call.offset = offset;
  call.size = size;
  if (open == nullptr) return Answer(call, C::kOther);
  if (offset < 0) return Answer(call, C::kOther);
  std::size_t keep = size;
  HostCondition result = C::kNone;
  // A fault on a write need not lose everything: with store 3 and ten bytes to write, the first
  // three are kept and the fault's condition is returned with them.
  if (auto fault = Fire(FakeOp::kWrite, open->name, open->mode)) {
    keep = std::min(fault->store, size);
    result = fault->error;
  } else if (open->mode == OpenMode::kRead) {
    return Answer(call, C::kOther);
  }
  Node& node = *open->node;
  if (node.special)
    return Answer(call, result != C::kNone ? result : C::kDiskFull);  // nothing stored
  const std::size_t start = static_cast<std::size_t>(offset);
  if (capacity_) {
    const std::size_t held = BytesHeld();
    const std::size_t free = *capacity_ > held ? *capacity_ - held : 0;
    const std::size_t end = start + keep;
    // Only bytes past the present end need room, so overwriting works on a full volume. With
    // capacity 100, 95 held and ten bytes appended, growth is 10 and free 5: five are stored and
    // the answer is kDiskFull.
    const std::size_t growth = end > node.bytes.size() ? end - node.bytes.size() : 0;
    if (growth > free) {
      // A write that starts beyond the end also needs room for the gap, so the shortfall can
      // exceed the bytes to write. The min stops keep at zero instead of letting it wrap around.
      keep -= std::min(keep, growth - free);
      result = C::kDiskFull;
    }
  }
  // When nothing is stored the file neither grows nor gets new times.
  if (keep > 0) {
    // A gap between the old end and the start of the write is filled with zero bytes.
    if (node.bytes.size() < start + keep) node.bytes.resize(start + keep, '\0');
    std::memcpy(node.bytes.data() + start, bytes, keep);
    Touch(node);
  }
  *stored = keep;
  call.done = keep;
  call.stored.assign(bytes, keep);
  return Answer(call, result);
}

// Goes through the handle's node, so it still answers for a file whose name has been removed.
HostResult FakeFileSystem::Identify(FileHandle handle, FileIdentity* identity) {
  Handle* open = FindHandle(handle);
  FakeCall& call = Record(FakeOp::kIdentify, open != nullptr ? open->name : std::string());
  if (open == nullptr) return Answer(call, C::kOther);
  if (auto fault = Fire(FakeOp::kIdentify, open->name, open->mode)) {
    return Answer(call, fault->error);
  }
  *identity = Describe(*open->node);
  return {};
}

HostResult FakeFileSystem::IdentifyName(const std::string& name, FileIdentity* identity) {
  FakeCall& call = Record(FakeOp::kIdentifyName, name);
  if (auto fault = Fire(FakeOp::kIdentifyName, name)) return Answer(call, fault->error);
  std::shared_ptr<Node> node;
  if (HostCondition missing = Lookup(name, &node); missing != C::kNone)
    return Answer(call, missing);
  *identity = Describe(*node);
  return {};
}

HostResult FakeFileSystem::LookAtEntry(const std::string& name) {
  FakeCall& call = Record(FakeOp::kLookAtEntry, name);
  if (auto fault = Fire(FakeOp::kLookAtEntry, name)) return Answer(call, fault->error);
  std::shared_ptr<Node> node;
  return Answer(call, Lookup(name, &node));
}

HostResult FakeFileSystem::Sync(FileHandle handle) {
  Handle* open = FindHandle(handle);
  FakeCall& call = Record(FakeOp::kSync, open != nullptr ? open->name : std::string());
  if (open == nullptr) return Answer(call, C::kOther);
  if (auto fault = Fire(FakeOp::kSync, open->name, open->mode)) return Answer(call, fault->error);
  // Reached only when no fault answered, so the count is of syncs that succeeded.
  ++open->node->syncs;
  return {};
}

HostResult FakeFileSystem::Close(FileHandle handle) {
  Handle* open = FindHandle(handle);
  FakeCall& call = Record(FakeOp::kClose, open != nullptr ? open->name : std::string());
  if (open == nullptr) return Answer(call, C::kOther);
  // Copied because the erase below destroys the entry that open points to, and Fire needs both
  // afterwards.
  const std::string name = open->name;
  const OpenMode mode = open->mode;
  // As on the host, the handle is gone even when the close reports a failure.
  handles_.erase(handle);
  if (auto fault = Fire(FakeOp::kClose, name, mode)) return Answer(call, fault->error);
  return {};
}

// Cuts a file but does not lengthen it: ten bytes set to 4 become four, while four set to 10 stay
// as they are and the call succeeds. The length asked for is logged as the offset.
HostResult FakeFileSystem::SetLength(FileHandle handle, std::int64_t length) {
  Handle* open = FindHandle(handle);
  FakeCall& call = Record(FakeOp::kSetLength, open != nullptr ? open->name : std::string());
  call.offset = length;
  if (open == nullptr || length < 0) return Answer(call, C::kOther);
  if (auto fault = Fire(FakeOp::kSetLength, open->name, open->mode)) {
    return Answer(call, fault->error);
  }
  if (open->mode == OpenMode::kRead) return Answer(call, C::kAccessDenied);
  Node& node = *open->node;
  if (node.special || node.directory) return Answer(call, C::kNotRegularFile);
  if (node.bytes.size() > static_cast<std::size_t>(length)) {
    node.bytes.resize(static_cast<std::size_t>(length));
    Touch(node);
  }
  return {};
}

// Open handles are no obstacle: they keep the node and its bytes, and its change time moves on.
// Folders are refused, "." among them.
HostResult FakeFileSystem::RemoveFile(const std::string& name) {
  FakeCall& call = Record(FakeOp::kRemoveFile, name);
  if (auto fault = Fire(FakeOp::kRemoveFile, name)) return Answer(call, fault->error);
  std::shared_ptr<Node> node;
  if (HostCondition missing = Lookup(name, &node); missing != C::kNone) {
    return Answer(call, missing);
  }
  if (node->directory) return Answer(call, C::kAccessDenied);
  node->changed_ns = (now_ns_ += time_step_ns_);
  entries_.erase(name);
  EntriesChanged();
  return {};
}

// Does nothing but log the call and let a fault answer; the name need not exist, so it can be
// called after a removal.
HostResult FakeFileSystem::SyncDirectoryOf(const std::string& name) {
  FakeCall& call = Record(FakeOp::kSyncDirectory, name);
  if (auto fault = Fire(FakeOp::kSyncDirectory, name)) return Answer(call, fault->error);
  return {};
}

}  // namespace dalvecor::fakes
