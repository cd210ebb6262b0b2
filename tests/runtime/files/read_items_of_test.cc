// The item reader over bytes in memory against the item reader over a file
// holding the same bytes, on records like the ones a run appends and on
// random texts with the bytes that end or quote items here and there.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

constexpr const char* kFile = "DALVECOR.LOG";

struct Outcome {
  Text last_item;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "last item \"" << o.last_item << "\", error " << o.error;
}

Outcome FromFile(const std::string& bytes) {
  fakes::FakeFileSystem fs;
  fs.AddFile(kFile, bytes);
  TextFiles files(fs);
  Outcome outcome;
  files.OpenForReading(kFile, 2, ReadingPass::kWhole);
  outcome.error = ErrorFrom([&] {
    while (files.AtEnd(2) == 0) outcome.last_item = files.ReadItem(2);
  });
  return outcome;
}

// The last item and where it starts: read again from that start, the same
// item comes out, first and last, with the same open quote.
void Check(const std::string& bytes) {
  ItemsRead read;
  Outcome in_memory;
  in_memory.error = ErrorFrom([&] { read = ReadItemsOf(bytes); });
  in_memory.last_item = read.last_item;
  const Outcome from_file = FromFile(bytes);
  ASSERT_EQ(in_memory.error, from_file.error);
  if (from_file.error != 0) return;
  ASSERT_EQ(in_memory, from_file);
  ASSERT_LE(read.last_item_start, bytes.size());
  const ItemsRead again = ReadItemsOf(bytes.substr(read.last_item_start));
  ASSERT_EQ(again.last_item, read.last_item);
  ASSERT_EQ(again.last_item_start, 0u);
  ASSERT_EQ(again.quote_open, read.quote_open);
}

TEST(ReadItemsOfTest, RecordsAndRandomTextsReadAsTheirFileDoes) {
  std::mt19937 random(29);
  const char* const kOdd[] = {",", "\"", "(a NUL)", "\n", "\r", "  ", "\x1A"};
  auto some_text = [&](std::size_t length, unsigned odd_every) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      if (odd_every != 0 && random() % odd_every == 0) {
        const std::size_t which = random() % std::size(kOdd);
        if (which == 2) {
          text.push_back('\0');
        } else {
          text.append(kOdd[which]);
        }
      } else {
        text += static_cast<char>('a' + random() % 26);
      }
    }
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const unsigned odd_every = round % 4 == 0 ? 0 : 1 + random() % 60;
    std::string bytes;
    if (round % 2 == 0) {
      // A record as a run appends it, its log copy line what the log held.
      bytes = std::string(77, '-') + "\r\n" + "QUAV: " + some_text(random() % 200, odd_every) +
              "\r\n" + "12-24-2026 09:29:29     TOTAL TIME = 28 Minutes and 31 Seconds\r\n";
    } else {
      const int lines = 1 + static_cast<int>(random() % 12);
      for (int line = 0; line < lines; ++line) {
        std::size_t length = random() % 150;
        if (random() % 200 == 0) length = 32760 + random() % 12;  // about the longest text
        bytes += some_text(length, odd_every);
        const unsigned end = random() % 10;
        bytes += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 ? "" : "\r\n";
      }
    }
    Check(bytes);
  }
}

}  // namespace
}  // namespace dalvecor
