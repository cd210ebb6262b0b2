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

}  // namespace

std::int64_t ResumePoint::PassStart(const platform::FileIdentity& identity) const {
  if (!point_ || !(point_->identity == identity)) return 0;
  if (point_->offset >= identity.size) return 0;
  return point_->offset;
}

void ResumePoint::PassEnding(const platform::FileIdentity& opened, const PassWatch& watch,
                             bool at_end) {
  if (watch.last_item_start_ && !watch.lines_read_ && at_end) {
    point_ = Point{opened, *watch.last_item_start_};
  } else {
    point_.reset();
  }
}

ResumePoint::AppendWatch ResumePoint::AppendOpened(const platform::FileIdentity& identity) {
  AppendWatch watch;
  if (!point_ || !point_->identity.SameFile(identity)) return watch;
  if (!(point_->identity == identity)) {
    point_.reset();  // changed behind the table's back
    return watch;
  }
  watch.keeps_point_ = true;
  watch.written_end_ = identity.size;
  return watch;
}

// Only the table's bytes may have made the file grow: a size other than the
// end of what it wrote means someone else wrote meanwhile.
void ResumePoint::AppendEnding(platform::FileHandle handle, const AppendWatch& watch) {
  if (!watch.keeps_point_ || !point_) return;
  platform::FileIdentity now;
  if (!IdentifyQuietly(file_system_, handle, &now) || !now.SameFile(point_->identity) ||
      now.size != watch.written_end_) {
    point_.reset();
    return;
  }
  point_->identity = now;
}

}  // namespace dalvecor
