// format_single_sweep: FormatSingle against the exact oracle for every one of
// the 2^32 bit patterns (the finite ones; the 2^24 infinities and NaNs are
// skipped). Not part of ctest: build the target and run it, with -O2, as
//   format_single_sweep [first_pattern last_pattern] (hexadecimal, inclusive)
// It prints the number checked, every mismatch (the first 20), and how many
// singles there are whose two roundings in a row (at 16, then 7 digits) differ
// from one half-up rounding of the exact value at 7 digits. Exit status 0
// only when there is no mismatch.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/values/format_single.h"
#include "tests/runtime/values/format_single_oracle.h"

namespace {

struct Totals {
  std::atomic<std::uint64_t> checked{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::atomic<std::uint64_t> one_rounding_differs{0};
  std::mutex print;
};

void SweepRange(std::uint64_t first, std::uint64_t last, Totals& totals) {
  std::uint64_t checked = 0;
  for (std::uint64_t pattern = first; pattern <= last; ++pattern) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    if (((bits >> 23) & 0xFF) == 0xFF) continue;
    const float x = std::bit_cast<float>(bits);
    const dalvecor::oracle::OracleResult expected = dalvecor::oracle::ExpectedFormat(x);
    const dalvecor::Text text = dalvecor::FormatSingle(x);
    ++checked;
    if (expected.one_rounding_differs) {
      const std::uint64_t n = ++totals.one_rounding_differs;
      if (n <= 20) {
        std::lock_guard<std::mutex> lock(totals.print);
        std::printf("two roundings differ from one: 0x%08X = 0.%s x 10^%d\n", bits,
                    expected.exact.digits.c_str(), expected.exact.point);
      }
    }
    if (text != expected.text) {
      const std::uint64_t n = ++totals.mismatches;
      if (n <= 20) {
        std::lock_guard<std::mutex> lock(totals.print);
        std::printf("MISMATCH 0x%08X: FormatSingle \"%s\", oracle \"%s\" (0.%s x 10^%d)\n", bits,
                    text.c_str(), expected.text.c_str(), expected.exact.digits.c_str(),
                    expected.exact.point);
      }
    }
  }
  totals.checked += checked;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t first = 0;
  std::uint64_t last = 0xFFFFFFFFu;
  if (argc == 3) {
    first = std::strtoull(argv[1], nullptr, 16);
    last = std::strtoull(argv[2], nullptr, 16);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [first_pattern last_pattern]\n", argv[0]);
    return 2;
  }
  if (first > last || last > 0xFFFFFFFFu) {
    std::fprintf(stderr, "bad range\n");
    return 2;
  }

  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  constexpr std::uint64_t kChunk = 1u << 20;
  std::atomic<std::uint64_t> next_chunk{first};
  Totals totals;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      for (;;) {
        const std::uint64_t start = next_chunk.fetch_add(kChunk);
        if (start > last) return;
        SweepRange(start, std::min(last, start + kChunk - 1), totals);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  std::printf(
      "patterns 0x%08llX..0x%08llX: %llu finite singles checked, %llu mismatches, "
      "%llu where two roundings differ from one\n",
      static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
      static_cast<unsigned long long>(totals.checked.load()),
      static_cast<unsigned long long>(totals.mismatches.load()),
      static_cast<unsigned long long>(totals.one_rounding_differs.load()));
  return totals.mismatches == 0 ? 0 : 1;
}
