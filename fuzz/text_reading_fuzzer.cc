// AtEnd, ReadLine and ReadItem over arbitrary file bytes. The first byte
// chooses, bit by bit in turn, whether each read takes a line or an item; the
// rest is the file. Every read consumes at least one byte, so the loop ends;
// once at the end the file stays there and a read raises 62; texts hold no
// NUL and no Ctrl-Z and stay below the longest text; a line holds a CR only
// right after an LF; the lines read never hold more bytes than the text
// before the first Ctrl-Z. Read item by item from memory (ReadItemsOf), the
// same bytes give what an items-only pass over the file gives: the same last
// item, or the same error. Every build of the item skip gives the same, and
// passes over whole items only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/item_skip.h"
#include "runtime/files/text_file.h"
#include "runtime/values/text.h"

namespace dalvecor::fuzz {
namespace {

// The last item of an items-only pass over the file, or the error it meets.
struct LastItem {
  Text item;
  int error = 0;
};

LastItem ItemsOfTheFile(const std::string& bytes) {
  fakes::FakeFileSystem fs;
  StopOnMisuse(fs);
  fs.AddFile("F.TXT", bytes);
  TextFiles files(fs);
  files.OpenForReading("F.TXT", 1);
  LastItem last;
  try {
    while (files.AtEnd(1) == 0) last.item = files.ReadItem(1);
  } catch (const RunTimeError& error) {
    last.error = error.number;
  }
  files.CloseFile(1);
  return last;
}

void ReadItemsFromMemory(const std::string& bytes) {
  const LastItem file = ItemsOfTheFile(bytes);
  LastItem memory;
  try {
    memory.item = ReadItemsOf(bytes).last_item;
  } catch (const RunTimeError& error) {
    memory.error = error.number;
  }
  Check(memory.error == file.error, "another error from the items in memory");
  if (file.error == 0) Check(memory.item == file.item, "another last item from memory");
}

// Every build of the item skip passes over the same bytes, and what it
// passes over is whole items: reading the items from where it stopped ends
// on what reading them from the first byte gives. The skip is given the text
// as the reader has it in hand: up to its first Ctrl-Z.
void SkipTheSameWholeItems(const std::string& file_bytes) {
  const std::string bytes = file_bytes.substr(0, file_bytes.find('\x1A'));
  const std::vector<std::size_t> skipped = SkipWholeItemsByEveryBuild(bytes);
  for (std::size_t build : skipped) Check(build == skipped[0], "the skip's builds disagree");
  if (skipped[0] == 0) return;
  Check(skipped[0] < bytes.size(), "the skip passed over the last item");
  LastItem whole, rest;
  try {
    whole.item = ReadItemsOf(bytes).last_item;
  } catch (const RunTimeError& error) {
    whole.error = error.number;
  }
  try {
    rest.item = ReadItemsOf(std::string_view(bytes).substr(skipped[0])).last_item;
  } catch (const RunTimeError& error) {
    rest.error = error.number;
  }
  Check(rest.error == whole.error && rest.item == whole.item,
        "the items after the skip end otherwise");
}

void ReadEverything(std::uint8_t choices, const std::string& bytes) {
  ReadItemsFromMemory(bytes);
  SkipTheSameWholeItems(bytes);
  fakes::FakeFileSystem fs;
  StopOnMisuse(fs);
  fs.AddFile("F.TXT", bytes);
  TextFiles files(fs);
  files.OpenForReading("F.TXT", 1);

  const std::size_t text_size = std::min(bytes.find('\x1A'), bytes.size());
  std::size_t line_bytes = 0;
  bool ended = false;
  for (std::size_t step = 0;; ++step) {
    Check(step <= bytes.size() + 1, "a read that consumed nothing");
    const bool at_end = files.AtEnd(1) == -1;
    Check(!ended || at_end, "the end test went back from the end");
    ended = at_end;
    const bool line = (choices >> (step % 8)) & 1;
    try {
      const Text text = line ? files.ReadLine(1) : files.ReadItem(1);
      Check(!at_end, "a read at the end gave a text");
      Check(text.find('\0') == Text::npos, "a NUL in a text read");
      Check(text.find('\x1A') == Text::npos, "a Ctrl-Z in a text read");
      Check(text.size() < kMaxTextLength, "a text of the longest length or more");
      if (line) {
        for (std::size_t cr = text.find('\r'); cr != Text::npos; cr = text.find('\r', cr + 1)) {
          Check(cr > 0 && text[cr - 1] == '\n', "a CR in a line that no LF comes before");
        }
        line_bytes += text.size();
        Check(line_bytes <= text_size, "lines longer than the text");
      }
    } catch (const RunTimeError& error) {
      if (error.number == kInputPastEndOfFile) {
        // At the end, or only spaces were left for an item.
        Check(at_end || !line, "62 from a line read before the end");
        Check(files.AtEnd(1) == -1, "not at the end after 62");
        if (at_end) return;
        continue;
      }
      Check(error.number == kIllegalFunctionCall, "error " + std::to_string(error.number));
    }
  }
}

}  // namespace
}  // namespace dalvecor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  dalvecor::fuzz::ReadEverything(data[0],
                                 std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
