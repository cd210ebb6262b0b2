// TextReader: a file's bytes one at a time, forward from an explicit offset,
// through a block in hand, so a byte looked at and left is never read twice.
// Peek() gives the next byte, or kEndOfText at the physical end or the first
// Ctrl-Z, for good: "ab\x1A" gives a, b, then kEndOfText ever after. InHand()
// gives the run of bytes in the block from the position on, for scanners that
// take many bytes at once. A refused read raises its error (75 when access is denied) and
// leaves the position where it was. Over bytes in memory (no file system)
// the same reader serves them as one block: "ab\x1Acd" gives a, b, the end.
#ifndef DALVECOR_RUNTIME_FILES_TEXT_READER_H_
#define DALVECOR_RUNTIME_FILES_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/platform/file_system.h"

namespace dalvecor {

class TextReader {
 public:
  static constexpr int kEndOfText = -1;
  static constexpr char kCtrlZ = 0x1A;
  // Far more than the 512 bytes the format asks for: fewer host calls for a
  // history file read whole from its first byte.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // `name` is the file's, for the detail of a refused read.
  TextReader(platform::FileSystem& file_system, platform::FileHandle handle,
             std::int64_t offset = 0, std::string name = {})
      : file_system_(&file_system), handle_(handle), name_(std::move(name)),
        block_offset_(offset) {}
  explicit TextReader(std::string_view bytes);

  int Peek() {
    if (next_ < size_) return static_cast<unsigned char>(block_[next_]);
    return Refill();
  }

  // Only after a Peek() that gave a byte.
  void Skip() { ++next_; }

  // The bytes from the position to the end of the block in hand or to the
  // first Ctrl-Z, reading the next block when none are left: empty only at
  // the end of the text. Skip(count) moves past the first count of them.
  std::string_view InHand() {
    if (next_ == size_ && Refill() == kEndOfText) return {};
    return {block_.get() + next_, size_ - next_};
  }
  void Skip(std::size_t count) { next_ += count; }

  // Whether the end of the text has been met: Peek() gives kEndOfText
  // without reading.
  bool at_end() const { return ended_ || (next_ == size_ && ctrl_z_in_hand_); }

  // Once at the end: whether a Ctrl-Z, not the physical end, ended the text.
  bool ended_at_ctrl_z() const { return ctrl_z_in_hand_; }

  // The offset of the next byte to read.
  std::int64_t position() const { return block_offset_ + static_cast<std::int64_t>(next_); }

 private:
  // With no byte left in hand: the next block's first byte, or kEndOfText.
  int Refill();

  // Keeps the bytes in hand up to their first Ctrl-Z.
  void TakeInHand(std::size_t got);

  platform::FileSystem* file_system_;  // none: bytes in memory
  platform::FileHandle handle_;
  std::string name_;
  std::unique_ptr<char[]> block_;
  std::int64_t block_offset_;  // of block_[0]
  std::size_t next_ = 0;
  std::size_t size_ = 0;       // bytes in hand: up to the block's first Ctrl-Z
  // The physical end or a Ctrl-Z was met: a file that grows later stays ended.
  bool ended_ = false;
  bool ctrl_z_in_hand_ = false;  // block_[size_] is a Ctrl-Z
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_TEXT_READER_H_
