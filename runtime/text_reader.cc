#include "runtime/text_reader.h"

#include "runtime/host_error_mapping.h"

namespace dalvecor {

int TextReader::ReadBlock() {
  if (block_.empty()) block_.resize(kBlockSize);
  const std::int64_t offset = position();
  std::size_t got = 0;
  const int result = file_system_->ReadAt(handle_, offset, block_.data(), block_.size(), &got);
  // Nothing moves before the read succeeded: the file stays where it was.
  if (result != 0) RaiseHostError(HostOperation::kRead, result);
  block_offset_ = offset;
  next_ = 0;
  size_ = got;
  if (got == 0) {
    at_end_ = true;
    return kEndOfText;
  }
  return Peek();
}

}  // namespace dalvecor
