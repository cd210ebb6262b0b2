// The resume point of last-item passes: where the next one may start, and the
// identity that tells that the file is still as the last pass and this
// table's own appends left it.
//
// Why starting there gives the items a pass from the first byte would: an
// item ends where the next one's first byte is looked at, never further, so
// the items before the start S of a pass's last item depend on the bytes up to
// S and on nothing after. This table appends at the append point, which lies
// at or after the end of the text that the pass met (the physical end or the
// first Ctrl-Z, never inside the items), and so after S: its own appends
// leave bytes 0 to S as they were. Any other change moves the identity on
// (size, modification or change time), and the next pass starts at the first
// byte again.
#include <new>

#include "runtime/files/text_file.h"

namespace dalvecor {
namespace {

// The bookkeeping's own look at a file: a failure of any kind, running out
// of memory included, only leaves it unsure.
bool IdentifyQuietly(platform::FileSystem& file_system, platform::FileHandle handle,
                     platform::FileIdentity* identity) {
  try {
    return file_system.Identify(handle, identity).ok();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

std::int64_t TextFiles::PassStart(const platform::FileIdentity& identity) {
  if (!resume_point_ || !(resume_point_->identity == identity)) return 0;
  if (resume_point_->offset >= identity.size) return 0;
  return resume_point_->offset;
}

// The identity kept is the one the file had when the pass opened it, before
// it read a byte: a change made while the pass read moves the file on from
// it, and so is seen at the next look.
void TextFiles::PassEnding(const OpenFile& file) {
  if (file.pass != ReadingPass::kLastItem) return;
  if (file.last_item_start && !file.lines_read && file.reader->at_end()) {
    resume_point_ = ResumePoint{file.identity, *file.last_item_start};
  } else {
    resume_point_.reset();
  }
}

void TextFiles::AppendOpened(OpenFile& file) {
  if (!resume_point_ || !resume_point_->identity.SameFile(file.identity)) return;
  if (!(resume_point_->identity == file.identity)) {
    resume_point_.reset();  // changed behind this table's back
    return;
  }
  file.keeps_resume_point = true;
  file.written_end = file.identity.size;
}

// Only this table's bytes may have made the file grow: a size other than the
// end of what it wrote means someone else wrote meanwhile.
void TextFiles::AppendEnding(const OpenFile& file) {
  if (!file.keeps_resume_point || !resume_point_) return;
  platform::FileIdentity now;
  if (!IdentifyQuietly(file_system_, file.handle, &now) ||
      !now.SameFile(resume_point_->identity) || now.size != file.written_end) {
    resume_point_.reset();
    return;
  }
  resume_point_->identity = now;
}

}  // namespace dalvecor
