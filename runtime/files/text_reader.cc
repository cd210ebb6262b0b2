#include "runtime/files/text_reader.h"

#include <memory>
#include <string_view>

#include "runtime/files/end_of_text.h"
#include "runtime/files/host_error_mapping.h"

namespace dalvecor {

TextReader::TextReader(std::string_view bytes)
    : file_system_(nullptr), handle_(platform::kNoFileHandle), block_offset_(0) {
  data_ = bytes.data();
  TakeInHand(bytes.size());
  ended_ = size_ == 0;
}

void TextReader::TakeKnownBytes(std::string_view bytes) {
  if (bytes.size() > kBlockSize) return;  // read as usual
  data_ = bytes.data();
  TakeInHand(bytes.size());
}

void TextReader::TakeInHand(std::size_t got) {
  next_ = 0;
  got_ = got;
  size_ = TextLengthIn(std::string_view(data_, got));
  ctrl_z_in_hand_ = size_ < got;
}

int TextReader::Refill() {
  // A Ctrl-Z is never consumed, so it ends every later read as well. The
  // file's size tells where it ends: no read is made there only to hear so.
  const std::int64_t offset = position();
  if (ended_ || ctrl_z_in_hand_ || file_system_ == nullptr || offset >= file_size_) {
    ended_ = true;
    return kEndOfText;
  }
  // Left uninitialised: a block is only ever looked at as far as a read filled it.
  if (!owned_) owned_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
  std::size_t got = 0;
  const platform::HostResult result =
      file_system_->ReadAt(handle_, offset, owned_.get(), kBlockSize, &got);
  // Nothing moves before the read succeeded: the file stays where it was.
  if (!result.ok()) RaiseHostError(HostOperation::kRead, result, name_);
  block_offset_ = offset;
  data_ = owned_.get();
  TakeInHand(got);
  if (size_ == 0) {
    ended_ = true;
    return kEndOfText;
  }
  return static_cast<unsigned char>(data_[0]);
}

}  // namespace dalvecor
