// TextReader: a file's bytes one at a time, forward from an explicit offset,
// through a block in hand, so a byte looked at and left is never read twice.
// Peek() gives the next byte, or kEndOfText at the physical end or the first
// Ctrl-Z, for good: "ab\x1A" gives a, b, then kEndOfText ever after. InHand()
// gives the run of bytes in the block from the position on, for scanners that
// take many bytes at once. A refused read raises its error (75 when access is denied) and
// leaves the position where it was. Over bytes in memory (no file system)
// the same reader serves them as one block: "ab\x1Acd" gives a, b, the end.
//
// Given the file's size as its opening found it, that is where the text ends:
// nothing is read at or past it, so a pass that has taken the last bytes knows
// it is at the end without asking the host again. The block's memory can be handed in
// and taken back, so that one block serves every opening of a run.
#ifndef DALVECOR_RUNTIME_FILES_TEXT_READER_H_
#define DALVECOR_RUNTIME_FILES_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/files/end_of_text.h"
#include "runtime/platform/file_system.h"

namespace dalvecor {

class TextReader {
 public:
  static constexpr int kEndOfText = -1;
  // Far more than the 512 bytes the format asks for: fewer host calls for a
  // history file read whole from its first byte.
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::int64_t kSizeUnknown = INT64_MAX;

  // Reads file `handle` of `size` bytes (or kSizeUnknown) from `offset` on, into `block` (of
  // kBlockSize bytes; made when none is given). `name` is the file's, for the
  // detail of a refused read: it must outlive the reader.
  TextReader(platform::FileSystem& file_system, platform::FileHandle handle, std::int64_t size,
             std::int64_t offset = 0, std::string_view name = {},
             std::unique_ptr<char[]> block = nullptr)
      : file_system_(&file_system),
        handle_(handle),
        name_(name),
        owned_(std::move(block)),
        file_size_(size),
        block_offset_(offset) {}
  // Bytes in memory, looked at where they are: they must outlive the reader.
  explicit TextReader(std::string_view bytes);

  // Before the first look: the file's bytes from the offset to its end are
  // these (at most kBlockSize of them), already in hand, so none is read.
  // They are looked at where they lie, not copied: they must stay as they
  // are while the reader reads, and block() gives them back.
  void TakeKnownBytes(std::string_view bytes);

  int Peek() {
    if (next_ < size_) return static_cast<unsigned char>(data_[next_]);
    return Refill();
  }

  // Only after a Peek() that gave a byte.
  void Skip() { ++next_; }

  // The bytes from the position to the end of the block in hand or to the
  // first Ctrl-Z, reading the next block when none are left: empty only at
  // the end of the text. Skip(count) moves past the first count of them.
  std::string_view InHand() {
    if (next_ == size_ && Refill() == kEndOfText) return {};
    return {data_ + next_, size_ - next_};
  }
  void Skip(std::size_t count) { next_ += count; }

  // Whether the end of the text has been met: Peek() gives kEndOfText
  // without reading.
  bool at_end() const { return ended_ || (next_ == size_ && ctrl_z_in_hand_); }

  // Whether the bytes InHand() gives are all that is left of the text: once
  // they are skipped, Peek() gives kEndOfText without reading.
  bool InHandIsAllLeft() const {
    return ctrl_z_in_hand_ || file_system_ == nullptr ||
           block_offset_ + static_cast<std::int64_t>(size_) >= file_size_;
  }

  // Once at the end: whether a Ctrl-Z, not the physical end, ended the text.
  bool ended_at_ctrl_z() const { return ctrl_z_in_hand_; }

  // The offset of the next byte to read.
  std::int64_t position() const { return block_offset_ + static_cast<std::int64_t>(next_); }

  // The block as the host gave it, Ctrl-Z and all, and its offset; empty
  // before the first read.
  std::string_view block() const { return {data_, got_}; }
  std::int64_t block_offset() const { return block_offset_; }

  // The block's memory, for the next reader; the reader reads no more.
  std::unique_ptr<char[]> TakeBlock() {
    file_system_ = nullptr;
    data_ = nullptr;
    next_ = size_ = got_ = 0;
    ended_ = true;
    return std::move(owned_);
  }

 private:
  // With no byte left in hand: the next block's first byte, or kEndOfText.
  int Refill();

  // Keeps the bytes in hand up to their first Ctrl-Z.
  void TakeInHand(std::size_t got);

  platform::FileSystem* file_system_;  // none: bytes in memory
  platform::FileHandle handle_;
  std::string_view name_;
  std::unique_ptr<char[]> owned_;  // the block's memory, when it reads a file
  const char* data_ = nullptr;     // the block in hand
  std::int64_t file_size_ = 0;     // as the opening found it
  std::int64_t block_offset_;      // of data_[0]
  std::size_t next_ = 0;
  std::size_t size_ = 0;  // bytes in hand: up to the block's first Ctrl-Z
  std::size_t got_ = 0;   // bytes the block holds
  // The physical end or a Ctrl-Z was met: a file that grows later stays ended.
  bool ended_ = false;
  bool ctrl_z_in_hand_ = false;  // data_[size_] is a Ctrl-Z
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_TEXT_READER_H_
