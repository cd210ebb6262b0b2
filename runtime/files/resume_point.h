// ResumePoint: where the next last-item pass over a file may start, and the
// identity that the file must still have for it: as a pass found it, or as
// the open-file table's own last append left it. When unsure, it forgets the
// point, and the next pass starts at the first byte. None of it raises an
// error.
//
// Why starting there gives the items a pass from the first byte would: an
// item ends where the next one's first byte is looked at, never further, so
// the items before the start S of a pass's last item depend on the bytes up to
// S and on nothing after. The table appends at the append point, which lies
// at or after the end of the text that the pass met (the physical end or the
// first Ctrl-Z, never inside the items), and so after S: its own appends
// leave bytes 0 to S as they were. Any other change moves the identity on
// (size, modification or change time), and the next pass starts at the first
// byte again. A change that someone else makes while the table itself
// appends, and that keeps the size its write gives, looks like the table's
// own and is not seen.
//
//   resume.PassStart(identity)                    -> 0, or where the last item began
//   resume.PassEnding(identity, watch, at_end)    // keeps the point of a clean pass
//   watch = resume.AppendOpened(identity); ...; resume.AppendEnding(handle, watch)
#ifndef DALVECOR_RUNTIME_FILES_RESUME_POINT_H_
#define DALVECOR_RUNTIME_FILES_RESUME_POINT_H_

#include <algorithm>
#include <cstdint>
#include <optional>

#include "runtime/platform/file_system.h"

namespace dalvecor {

class ResumePoint {
 public:
  // What a pass over one file has shown: where the item that its last read
  // gave began (while nothing has failed since), and whether it read lines,
  // whose ends need not fall where items end.
  class PassWatch {
   public:
    void LineRead() { lines_read_ = true; }
    void ItemBegun() { last_item_start_.reset(); }
    void LastItemAt(std::int64_t start) { last_item_start_ = start; }

   private:
    friend class ResumePoint;
    std::optional<std::int64_t> last_item_start_;
    bool lines_read_ = false;
  };

  // An append to one file: whether it is the file of the point, and the end
  // of what it wrote.
  class AppendWatch {
   public:
    void Wrote(std::int64_t end) { written_end_ = std::max(written_end_, end); }

   private:
    friend class ResumePoint;
    bool keeps_point_ = false;
    std::int64_t written_end_ = 0;
  };

  explicit ResumePoint(platform::FileSystem& file_system) : file_system_(file_system) {}

  // Where a last-item pass over the file opened as `identity` starts.
  std::int64_t PassStart(const platform::FileIdentity& identity) const;
  // A last-item pass closing: `opened` is the identity it opened the file
  // with, before it read a byte, so a change made while it read is seen at
  // the next look. The point is kept only when the pass read items alone
  // and reached the end after one.
  void PassEnding(const platform::FileIdentity& opened, const PassWatch& watch, bool at_end);
  // An append opening the file as `identity`.
  AppendWatch AppendOpened(const platform::FileIdentity& identity);
  // Just before the appended file is let go, after a failed write as well.
  void AppendEnding(platform::FileHandle handle, const AppendWatch& watch);
  void Forget() { point_.reset(); }

 private:
  struct Point {
    platform::FileIdentity identity;
    std::int64_t offset;
  };

  platform::FileSystem& file_system_;
  std::optional<Point> point_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_RESUME_POINT_H_
