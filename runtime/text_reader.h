// TextReader: a file's bytes one at a time, forward from an explicit offset,
// through a block in hand, so a byte looked at and left is never read twice.
// Peek() gives the next byte, or kEndOfText at the physical end or the first
// Ctrl-Z, for good: "ab\x1A" gives a, b, then kEndOfText ever after. A refused
// read raises its error (75 for EACCES) and leaves the position where it was.
#ifndef DALVECOR_RUNTIME_TEXT_READER_H_
#define DALVECOR_RUNTIME_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/platform/file_system.h"

namespace dalvecor {

class TextReader {
 public:
  static constexpr int kEndOfText = -1;
  static constexpr char kCtrlZ = 0x1A;
  // Far more than the 512 bytes the format asks for: fewer host calls for the
  // history file, which is read whole for every elapsed line.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  TextReader(platform::FileSystem& file_system, platform::FileHandle handle,
             std::int64_t offset = 0)
      : file_system_(&file_system), handle_(handle), block_offset_(offset) {}

  int Peek() {
    if (at_end_) return kEndOfText;
    if (next_ == size_) return ReadBlock();
    // A Ctrl-Z is never consumed, so it ends every later read as well.
    if (block_[next_] == kCtrlZ) return kEndOfText;
    return static_cast<unsigned char>(block_[next_]);
  }

  // Only after a Peek() that gave a byte.
  void Skip() { ++next_; }

  // The offset of the next byte to read.
  std::int64_t position() const { return block_offset_ + static_cast<std::int64_t>(next_); }

 private:
  int ReadBlock();

  platform::FileSystem* file_system_;
  platform::FileHandle handle_;
  std::vector<char> block_;
  std::int64_t block_offset_;  // of block_[0]
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  bool at_end_ = false;  // the physical end was met: a file that grows later stays ended
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_TEXT_READER_H_
