// Line writing: lines gather in a 512-byte block, and a full block is written
// at once; the rest waits for the close. Only the caller that looked the file
// up takes it out of the table after a failed write, once nothing below it
// holds the entry any more.
#include <algorithm>
#include <utility>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/text_file.h"

namespace dalvecor {

void TextFiles::WriteLine(int n, const Text& text) {
  OpenFile& file = FileForWriting(n);
  // A line that leaves the block short of full goes in at once, line end
  // and all: no block is due to be written before it or by it.
  if (file.block.size() + text.size() + 2 < kWriteBlockSize) {
    file.block.append(text).append("\r\n");
    return;
  }
  std::optional<WriteFailure> failure = Put(file, text);
  if (!failure) failure = Put(file, "\r\n");
  if (failure) FailWrite(n, std::move(*failure), OnWriteFailure::kCloseIfDiskFull);
}

std::optional<TextFiles::WriteFailure> TextFiles::Put(OpenFile& file, std::string_view bytes) {
  for (;;) {
    // Also retries a full block whose write failed at the last line.
    if (file.block.size() == kWriteBlockSize) {
      if (std::optional<WriteFailure> failure = WriteBlock(file)) return failure;
    }
    if (bytes.empty()) return std::nullopt;
    const std::size_t take = std::min(kWriteBlockSize - file.block.size(), bytes.size());
    file.block.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
}

std::optional<TextFiles::WriteFailure> TextFiles::WriteBlock(OpenFile& file) {
  std::size_t stored = 0;
  const platform::HostResult result = file_system_.WriteAt(
      file.handle, file.block_offset, file.block.data(), file.block.size(), &stored);
  file.append_watch.Wrote(
      file.block_offset,
      std::string_view(file.block).substr(0, std::min(stored, file.block.size())));
  if (result.ok() && stored == file.block.size()) {
    file.block_offset += static_cast<std::int64_t>(stored);
    file.block.clear();
    return std::nullopt;
  }
  // A write that stored less with no reason given is a full disk as well. The
  // bytes stored stay in the file. Any other failure keeps the whole block, so
  // that the next try writes it again at the same offset.
  const int error =
      result.ok() ? kDiskFull : RunTimeErrorFor(HostOperation::kWrite, result.condition);
  return WriteFailure{
      error,
      HostErrorDetail(
          HostOperation::kWrite,
          result.ok() ? platform::HostResult(platform::HostCondition::kDiskFull, {}) : result,
          file.full_name)};
}

void TextFiles::FailWrite(int n, WriteFailure failure, OnWriteFailure on_failure) {
  if (failure.error == kDiskFull || on_failure == OnWriteFailure::kClose) CloseQuietly(n);
  RaiseError(failure.error, std::move(failure.detail));
}

}  // namespace dalvecor
