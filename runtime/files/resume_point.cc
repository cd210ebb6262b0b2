#include "runtime/files/resume_point.h"

#include <new>

namespace dalvecor {
namespace {

// The point's own look at a file: a failure of any kind, running out of
// memory included, only leaves it unsure.
bool IdentifyQuietly(platform::FileSystem& file_system, platform::FileHandle handle,
                     platform::FileIdentity* identity) {
  try {
    return file_system.Identify(handle, identity).ok();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Two looks at files the host gives no id for that show the same device,
// size, times and kind: all that can be told without reading.
bool SameStamp(const platform::FileIdentity& a, const platform::FileIdentity& b) {
  return !a.Known() && !b.Known() && a.device == b.device && a.size == b.size &&
         a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns && a.kind == b.kind;
}

// The file an append's own handle reaches is the file it opened: with no id,
// only the device can be held against it.
bool SameFileThroughHandle(const platform::FileIdentity& now, const platform::FileIdentity& then) {
  if (!now.Known() && !then.Known()) return now.device == then.device;
  return now.SameFile(then);
}

}  // namespace

bool ResumePoint::Stands(const platform::FileIdentity& identity) const {
  if (!point_) return false;
  if (identity.Known()) return point_->identity == identity;
  return vouched_ && SameStamp(*vouched_, identity) && SameStamp(point_->identity, identity);
}

void ResumePoint::Opened(platform::FileHandle handle, const platform::FileIdentity& identity) {
  vouched_.reset();
  if (!point_ || identity.Known()) return;
  if (known_ && SameStamp(point_->identity, identity) &&
      point_->offset + static_cast<std::int64_t>(known_bytes_.size()) == identity.size &&
      LastBytesMatch(handle)) {
    vouched_ = identity;
    return;
  }
  Forget();
}

// The bytes kept run from the point to the end the run left: the file's
// bytes there are read once and held against them.
bool ResumePoint::LastBytesMatch(platform::FileHandle handle) {
  try {
    looked_at_.resize(known_bytes_.size());
    std::size_t have = 0;
    while (have < looked_at_.size()) {
      std::size_t got = 0;
      const platform::HostResult result =
          file_system_.ReadAt(handle, point_->offset + static_cast<std::int64_t>(have),
                              looked_at_.data() + have, looked_at_.size() - have, &got);
      if (!result.ok() || got == 0) return false;  // cut back meanwhile, or unreadable
      have += got;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return looked_at_ == known_bytes_;
}

void ResumePoint::AppendWatch::Wrote(std::int64_t offset, std::string_view stored) {
  const std::int64_t end = offset + static_cast<std::int64_t>(stored.size());
  written_end_ = std::max(written_end_, end);
  if (!written_whole_ || stored.empty()) return;
  if (written_from_ < 0) written_from_ = offset;
  // A block written again after a failure goes over its own first bytes.
  const std::int64_t at = offset - written_from_;
  if (at < 0 || at > static_cast<std::int64_t>(written_.size()) ||
      written_.size() + stored.size() > kMostKnownBytes) {
    written_whole_ = false;
    written_.clear();
    return;
  }
  try {
    // Bytes stored past this write's end by an earlier try stay in the file.
    const std::size_t keep_after = static_cast<std::size_t>(at) + stored.size();
    if (keep_after < written_.size()) {
      written_.replace(static_cast<std::size_t>(at), stored.size(), stored);
    } else {
      written_.resize(static_cast<std::size_t>(at));
      written_.append(stored);
    }
  } catch (const std::bad_alloc&) {
    written_whole_ = false;
    written_.clear();
  }
}

std::int64_t ResumePoint::PassStart(const platform::FileIdentity& identity) const {
  if (!Stands(identity)) return 0;
  if (point_->offset >= identity.size) return 0;
  return point_->offset;
}

void ResumePoint::PassEnding(const platform::FileIdentity& opened, const PassWatch& watch,
                             bool at_end, std::string_view block, std::int64_t block_offset) {
  known_ = false;
  vouched_.reset();
  if (!(watch.last_item_start_ && !watch.lines_read_ && at_end)) {
    point_.reset();
    return;
  }
  point_ = Point{opened, *watch.last_item_start_};
  // Kept only when the block in hand ran from before S to the size the
  // opening found: then it holds every byte from S to the end.
  const std::int64_t from = point_->offset - block_offset;
  if (from < 0 || from > static_cast<std::int64_t>(block.size()) ||
      block_offset + static_cast<std::int64_t>(block.size()) != opened.size) {
    return;
  }
  try {
    // The pass may have looked at the bytes known where they lie: then they
    // are what it had in hand, and only those before S go.
    if (block.data() == known_bytes_.data()) {
      known_bytes_.erase(0, static_cast<std::size_t>(from));
    } else {
      known_bytes_.assign(block.substr(static_cast<std::size_t>(from)));
    }
    known_ = true;
  } catch (const std::bad_alloc&) {
    known_ = false;
  }
}

void ResumePoint::AppendOpened(const platform::FileIdentity& identity, AppendWatch* watch) {
  watch->keeps_point_ = false;
  watch->written_end_ = 0;
  watch->written_from_ = -1;
  watch->written_.clear();
  watch->written_whole_ = true;
  if (!point_) return;
  if (identity.Known()) {
    if (!point_->identity.SameFile(identity)) return;
    if (!(point_->identity == identity)) {
      Forget();  // changed behind the table's back
      return;
    }
  } else if (!Stands(identity)) {
    Forget();  // no id, and not shown to be the file this run left
    return;
  }
  watch->keeps_point_ = true;
  watch->written_end_ = identity.size;
}

// The bytes before the point are text the pass read through, so none of them
// is a Ctrl-Z: the window's bytes from the point on are all that can matter.
std::optional<std::string_view> ResumePoint::LastBytes(const platform::FileIdentity& identity,
                                                       std::int64_t window) const {
  if (!known_ || !Stands(identity)) return std::nullopt;
  if (point_->offset + static_cast<std::int64_t>(known_bytes_.size()) != identity.size) {
    return std::nullopt;
  }
  const std::int64_t start = std::max(point_->offset, identity.size - window);
  return std::string_view(known_bytes_).substr(static_cast<std::size_t>(start - point_->offset));
}

// Only the table's bytes may have made the file grow: a size other than the
// end of what it wrote means someone else wrote meanwhile.
std::optional<platform::FileIdentity> ResumePoint::AppendEnding(platform::FileHandle handle,
                                                                const AppendWatch& watch) {
  if (!watch.keeps_point_ || !point_) return std::nullopt;
  platform::FileIdentity now;
  if (!IdentifyQuietly(file_system_, handle, &now)) {
    Forget();
    return std::nullopt;
  }
  if (!SameFileThroughHandle(now, point_->identity) || now.size != watch.written_end_) {
    Forget();
    return now;
  }
  point_->identity = now;
  vouched_.reset();  // the next opening looks again
  if (!known_) return now;
  // The bytes known stand before the first byte written, which lies at or
  // after the point; together they must reach the file's end.
  const std::int64_t keep = watch.written_from_ - point_->offset;
  if (watch.written_from_ < 0) {
    if (point_->offset + static_cast<std::int64_t>(known_bytes_.size()) != now.size) {
      known_ = false;
    }
    return now;
  }
  if (!watch.written_whole_ || keep < 0 || keep > static_cast<std::int64_t>(known_bytes_.size()) ||
      watch.written_from_ + static_cast<std::int64_t>(watch.written_.size()) != now.size ||
      static_cast<std::size_t>(keep) + watch.written_.size() > kMostKnownBytes) {
    known_ = false;
    return now;
  }
  try {
    known_bytes_.resize(static_cast<std::size_t>(keep));
    known_bytes_.append(watch.written_);
  } catch (const std::bad_alloc&) {
    known_ = false;
  }
  return now;
}

}  // namespace dalvecor
