#include "runtime/files/text_reader.h"

#include <cstring>

#include "runtime/files/host_error_mapping.h"

namespace dalvecor {

TextReader::TextReader(std::string_view bytes)
    : file_system_(nullptr), handle_(platform::kNoFileHandle), block_offset_(0) {
  block_ = std::make_unique_for_overwrite<char[]>(bytes.size());
  std::memcpy(block_.get(), bytes.data(), bytes.size());
  TakeInHand(bytes.size());
  ended_ = size_ == 0;
}

void TextReader::TakeInHand(std::size_t got) {
  next_ = 0;
  const void* ctrl_z = std::memchr(block_.get(), kCtrlZ, got);
  ctrl_z_in_hand_ = ctrl_z != nullptr;
  size_ = ctrl_z_in_hand_ ? static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - block_.get())
                          : got;
}

int TextReader::Refill() {
  // A Ctrl-Z is never consumed, so it ends every later read as well.
  if (ended_ || ctrl_z_in_hand_ || file_system_ == nullptr) {
    ended_ = true;
    return kEndOfText;
  }
  // Left uninitialised: a block is only ever looked at as far as a read filled it.
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
  const std::int64_t offset = position();
  std::size_t got = 0;
  const platform::HostResult result =
      file_system_->ReadAt(handle_, offset, block_.get(), kBlockSize, &got);
  // Nothing moves before the read succeeded: the file stays where it was.
  if (!result.ok()) RaiseHostError(HostOperation::kRead, result, name_);
  block_offset_ = offset;
  TakeInHand(got);
  if (size_ == 0) {
    ended_ = true;
    return kEndOfText;
  }
  return static_cast<unsigned char>(block_[0]);
}

}  // namespace dalvecor
