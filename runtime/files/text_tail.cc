// The tail of a file's text: a look back from where the text ends, taken
// only on the rare reads that need more than the last item. It reads the
// file backwards in blocks, so it costs nothing more than the bytes it keeps
// (and the NULs among them), however long the file.
#include <algorithm>
#include <cstring>
#include <memory>

#include "runtime/files/end_of_text.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/text_file.h"

namespace dalvecor {
namespace {

constexpr std::size_t kTailBlock = 4096;

}  // namespace

TextTail TextFiles::ReadTextTail(int n, std::size_t most) {
  TextTail tail;
  ReadTextTailInto(n, most, tail);
  return tail;
}

void TextFiles::ReadTextTailInto(int n, std::size_t most, TextTail& tail) {
  OpenFile& file = FileForReading(n);
  TextReader& in = *file.reader;
  // Where the text ends is where a read to the end stops.
  while (!in.InHand().empty()) in.Skip(in.InHand().size());

  tail.bytes.clear();
  tail.whole = tail.ends_in_nul = tail.ended_at_ctrl_z = tail.ctrl_z_before_append_window = false;
  std::int64_t from = in.position();
  const std::string_view in_hand = in.block();
  const std::int64_t in_hand_at = in.block_offset();
  // The steady state's look at the last line: the reader's block holds every
  // byte wanted and none of them is a NUL, so they are taken as they stand,
  // with no block of the look's own and no host call.
  if (!in.ended_at_ctrl_z()) {
    const std::int64_t in_hand_end = in_hand_at + static_cast<std::int64_t>(in_hand.size());
    const std::int64_t take = std::min(from, static_cast<std::int64_t>(most));
    const std::int64_t start = from - take;
    if (start >= in_hand_at && from <= in_hand_end) {
      const std::string_view wanted = in_hand.substr(static_cast<std::size_t>(start - in_hand_at),
                                                     static_cast<std::size_t>(take));
      if (wanted.find('\0') == std::string_view::npos) {
        tail.whole = start == 0;
        tail.bytes.assign(wanted);
        return;
      }
    }
  }
  const auto block = std::make_unique_for_overwrite<char[]>(kTailBlock);
  // `wanted` bytes from `start` into the block: from the reader's block when
  // it holds them all, else from the host. Fewer only at the end of the file.
  const auto read_range = [&](std::int64_t start, std::size_t wanted) {
    if (start >= in_hand_at && start + static_cast<std::int64_t>(wanted) <=
                                   in_hand_at + static_cast<std::int64_t>(in_hand.size())) {
      std::memcpy(block.get(), in_hand.data() + (start - in_hand_at), wanted);
      return wanted;
    }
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
    return have;
  };
  if (in.ended_at_ctrl_z()) {
    tail.ended_at_ctrl_z = true;
    // The Ctrl-Z and the bytes after it, counted up to one past the window.
    constexpr std::size_t kPastWindow = TextFiles::kAppendPointWindow + 1;
    tail.ctrl_z_before_append_window =
        CtrlZBeforeAppendWindow(static_cast<std::int64_t>(read_range(from, kPastWindow)));
  }
  std::string kept;  // backwards: the last byte first
  bool last_byte_seen = false;
  // A short look needs no whole block of the host's.
  const std::int64_t step =
      static_cast<std::int64_t>(std::min(kTailBlock, std::max<std::size_t>(most, 256)));
  while (from > 0 && kept.size() < most) {
    // What the reader's block holds of the bytes before `from` comes first.
    const std::int64_t in_hand_end = in_hand_at + static_cast<std::int64_t>(in_hand.size());
    const std::int64_t reach =
        from > in_hand_at && from <= in_hand_end ? std::min(step, from - in_hand_at) : step;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(from, reach));
    const std::int64_t start = from - static_cast<std::int64_t>(wanted);
    const std::size_t have = read_range(start, wanted);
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
}

}  // namespace dalvecor
