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
// The point also keeps the file's bytes from S to its end when the pass had
// them in hand, and adds what the table's own append wrote after them: while
// the identity is unchanged, they are the file's bytes, so the next pass and
// the next append's look for its append point need not read them again.
//
// Where the host gives no file id (FAT, some network volumes), the identity
// cannot tell the history from another file of the same size and times. The
// point then stands only for a file whose size and times are the ones this
// run left AND whose last bytes, read through the handle just opened, are the
// bytes the point keeps: Opened makes that look once an opening, before the
// pass or the append asks anything. A file that fails it, or a point that
// keeps no bytes, is read from the first byte, as a run that never resumed
// would. (A change by another that keeps the size and times, FAT's 2-second
// times allowing, and that falls before the bytes kept is not seen; the same
// change is not seen where the host gives ids either.)
//
//   resume.Opened(handle, identity)               -> on no file id: the bytes looked at
//   resume.PassStart(identity)                    -> 0, or where the last item began
//   resume.KnownBytes(identity)                   -> the bytes from there to the end, or none
//   resume.PassEnding(identity, watch, at_end, block, block_offset)
//   watch = resume.AppendOpened(identity); ...; resume.AppendEnding(handle, watch)
#ifndef DALVECOR_RUNTIME_FILES_RESUME_POINT_H_
#define DALVECOR_RUNTIME_FILES_RESUME_POINT_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/platform/file_system.h"

namespace dalvecor {

class ResumePoint {
 public:
  // The most bytes kept from S on: a last item and a record or two.
  static constexpr std::size_t kMostKnownBytes = 64 * 1024;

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

  // An append to one file: whether it is the file of the point, the end of
  // what it wrote, and the bytes it stored, while they follow one another.
  class AppendWatch {
   public:
    void Wrote(std::int64_t offset, std::string_view stored);

   private:
    friend class ResumePoint;
    bool keeps_point_ = false;
    std::int64_t written_end_ = 0;
    std::int64_t written_from_ = -1;  // -1: nothing stored yet
    std::string written_;
    bool written_whole_ = true;  // `written_` is every byte stored from written_from_
  };

  explicit ResumePoint(platform::FileSystem& file_system) : file_system_(file_system) {}

  // A file opened as `identity` through `handle`, for a last-item pass or an
  // append, before either asks the point anything. With no file id, the
  // point is kept only when the bytes it keeps are the file's last bytes;
  // else it is forgotten. A failed read only forgets it.
  void Opened(platform::FileHandle handle, const platform::FileIdentity& identity);
  // Where a last-item pass over the file opened as `identity` starts.
  std::int64_t PassStart(const platform::FileIdentity& identity) const;
  // The file's bytes from PassStart(identity) to its end, when they are in
  // hand; else nothing. They stay as they are until PassEnding: only an
  // append to the file changes them, and the table appends to no file that
  // is open for reading.
  std::optional<std::string_view> KnownBytes(const platform::FileIdentity& identity) const {
    return KnownBytesFrom(PassStart(identity));
  }
  // The same, for the start that PassStart has just given for the opening.
  std::optional<std::string_view> KnownBytesFrom(std::int64_t pass_start) const {
    if (!known_ || pass_start == 0) return std::nullopt;
    return std::string_view(known_bytes_);
  }
  // A last-item pass closing: `opened` is the identity it opened the file
  // with, before it read a byte, so a change made while it read is seen at
  // the next look. The point is kept only when the pass read items alone
  // and reached the end after one. `block` is what the pass last had in hand,
  // from `block_offset` on.
  void PassEnding(const platform::FileIdentity& opened, const PassWatch& watch, bool at_end,
                  std::string_view block, std::int64_t block_offset);
  // An append opening the file as `identity`: `watch` starts again (its
  // memory kept for the bytes it will hold).
  void AppendOpened(const platform::FileIdentity& identity, AppendWatch* watch);
  // Of the last `window` bytes of the file opened as `identity`, those that
  // may hold a Ctrl-Z (the rest lie before the point), when the point has
  // them in hand.
  std::optional<std::string_view> LastBytes(const platform::FileIdentity& identity,
                                            std::int64_t window) const;
  // Just before the appended file is taken out of the table, after a failed
  // write as well.
  // Gives the file's identity when it looked at it.
  std::optional<platform::FileIdentity> AppendEnding(platform::FileHandle handle,
                                                     const AppendWatch& watch);
  void Forget() {
    point_.reset();
    known_ = false;
    vouched_.reset();
  }

 private:
  struct Point {
    platform::FileIdentity identity;
    std::int64_t offset;
  };

  // Whether the point stands for the file opened as `identity`.
  bool Stands(const platform::FileIdentity& identity) const;
  bool LastBytesMatch(platform::FileHandle handle);

  platform::FileSystem& file_system_;
  std::optional<Point> point_;
  // With no file id: the identity of the opening whose last bytes were the
  // ones kept, until the point moves.
  std::optional<platform::FileIdentity> vouched_;
  std::string looked_at_;  // the bytes read for that look, its memory kept
  // The file's bytes from the point's offset to its end, when `known_`; the
  // string keeps its memory from one pass to the next.
  bool known_ = false;
  std::string known_bytes_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_RESUME_POINT_H_
