// The tail of a file's text: a look back from where the text ends, taken
// only on the rare reads that need more than the last item. It reads the
// file backwards in blocks, so it costs nothing more than the bytes it keeps
// (and the NULs among them), however long the file.
#include <algorithm>
#include <memory>

#include "runtime/files/host_error_mapping.h"
#include "runtime/files/text_file.h"

namespace dalvecor {
namespace {

constexpr std::size_t kTailBlock = 4096;

}  // namespace

TextTail TextFiles::ReadTextTail(int n, std::size_t most) {
  OpenFile& file = FileForReading(n);
  TextReader& in = *file.reader;
  // Where the text ends is where a read to the end stops.
  while (!in.InHand().empty()) in.Skip(in.InHand().size());

  TextTail tail;
  if (in.ended_at_ctrl_z()) {
    tail.ended_at_ctrl_z = true;
    return tail;
  }
  std::int64_t from = in.position();
  const auto block = std::make_unique_for_overwrite<char[]>(kTailBlock);
  std::string kept;  // backwards: the last byte first
  bool last_byte_seen = false;
  while (from > 0 && kept.size() < most) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(from, static_cast<std::int64_t>(kTailBlock)));
    const std::int64_t start = from - static_cast<std::int64_t>(wanted);
    std::size_t have = 0;
    while (have < wanted) {
      std::size_t got = 0;
      const platform::HostResult result =
          file_system_.ReadAt(file.handle, start + static_cast<std::int64_t>(have),
                              block.get() + have, wanted - have, &got);
      if (!result.ok()) RaiseHostError(HostOperation::kRead, result, file.full_name);
      if (got == 0) break;
      have += got;
    }
    // A file cut shorter meanwhile: the look back ends, not knowing more.
    if (have < wanted) break;
    for (std::size_t i = wanted; i > 0 && kept.size() < most; --i) {
      const char byte = block[i - 1];
      if (!last_byte_seen) {
        tail.ends_in_nul = byte == '\0';
        last_byte_seen = true;
      }
      if (byte != '\0') kept.push_back(byte);
      if (kept.size() == most) {
        // Whole only when nothing but NULs stands before the bytes kept.
        from = start + static_cast<std::int64_t>(i) - 1;
        break;
      }
    }
    if (kept.size() < most) from = start;
  }
  // from: the offset of the earliest byte looked at.
  tail.whole = from == 0;
  tail.bytes.assign(kept.rbegin(), kept.rend());
  return tail;
}

}  // namespace dalvecor
