#include "runtime/files/taken_back_view.h"

#include <algorithm>
#include <cstring>

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;
using platform::OpenMode;

namespace {

HostResult OnlyReads() {
  return {HostCondition::kAccessDenied, "a question of the history changes nothing"};
}

HostResult Missing() { return {HostCondition::kNotFound, "No such file or directory"}; }

}  // namespace

bool TakenBackView::Removed(std::string_view name) const {
  return noted_ && !noted_->existed && name == noted_->entry;
}

bool TakenBackView::CutBack(const FileIdentity& identity) const {
  return noted_ && noted_->existed && identity.device == noted_->device &&
         identity.inode == noted_->inode;
}

HostResult TakenBackView::VisitCurrentDirectory(const EntryVisitor& visit) {
  return host_.VisitCurrentDirectory(
      [this, &visit](std::string_view name) { return Removed(name) || visit(name); });
}

HostResult TakenBackView::Open(const std::string& name, OpenMode mode, FileHandle* handle) {
  if (mode != OpenMode::kRead) return OnlyReads();
  if (Removed(name)) return Missing();
  HostResult result = host_.Open(name, mode, handle);
  if (!result.ok() || !noted_ || !noted_->existed) return result;
  FileIdentity identity;
  // A file whose identity cannot be had now is read as it is; the reading
  // that follows meets the same failure.
  if (host_.Identify(*handle, &identity).ok() && CutBack(identity)) {
    cut_back_handles_.insert(*handle);
  }
  return result;
}

HostResult TakenBackView::Create(const std::string&) { return OnlyReads(); }

HostResult TakenBackView::ReadAt(FileHandle handle, std::int64_t offset, char* buffer,
                                 std::size_t size, std::size_t* got) {
  if (!cut_back_handles_.contains(handle)) return host_.ReadAt(handle, offset, buffer, size, got);
  *got = 0;
  const std::int64_t end = noted_->size;
  const std::int64_t tail_start = end - static_cast<std::int64_t>(noted_->last_bytes.size());
  if (offset >= end || size == 0) return {};
  // The noted last bytes are the file's last bytes after the take-back:
  // those before the run's append point are the file's own, the rest the
  // ones the run wrote over.
  if (offset >= tail_start) {
    const auto from = static_cast<std::size_t>(offset - tail_start);
    *got = std::min(size, noted_->last_bytes.size() - from);
    std::memcpy(buffer, noted_->last_bytes.data() + from, *got);
    return {};
  }
  const auto before_tail = static_cast<std::size_t>(tail_start - offset);
  return host_.ReadAt(handle, offset, buffer, std::min(size, before_tail), got);
}

HostResult TakenBackView::WriteAt(FileHandle, std::int64_t, const char*, std::size_t,
                                  std::size_t* stored) {
  *stored = 0;
  return OnlyReads();
}

HostResult TakenBackView::Identify(FileHandle handle, FileIdentity* identity) {
  HostResult result = host_.Identify(handle, identity);
  if (result.ok() && cut_back_handles_.contains(handle)) identity->size = noted_->size;
  return result;
}

HostResult TakenBackView::IdentifyName(const std::string& name, FileIdentity* identity) {
  if (Removed(name)) return Missing();
  HostResult result = host_.IdentifyName(name, identity);
  if (result.ok() && CutBack(*identity)) identity->size = noted_->size;
  return result;
}

HostResult TakenBackView::LookAtEntry(const std::string& name) {
  if (Removed(name)) return Missing();
  return host_.LookAtEntry(name);
}

// Reading only, there is nothing of the view's to force onto the medium.
HostResult TakenBackView::Sync(FileHandle) { return {}; }

HostResult TakenBackView::Close(FileHandle handle) {
  cut_back_handles_.erase(handle);
  return host_.Close(handle);
}

HostResult TakenBackView::SetLength(FileHandle, std::int64_t) { return OnlyReads(); }

HostResult TakenBackView::RemoveFile(const std::string&) { return OnlyReads(); }

HostResult TakenBackView::SyncDirectoryOf(const std::string&) { return OnlyReads(); }

}  // namespace dalvecor
