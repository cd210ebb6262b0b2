// FormatSingle against the independent exact oracle: every single of a few
// whole binades, and a fixed-seed random sample of all bit patterns.
#include "tests/runtime/values/format_single_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/values/format_single.h"

namespace dalvecor {
namespace {

struct Mismatch {
  std::uint32_t bits;
  Text text;
  oracle::OracleResult expected;
};

std::string Describe(const Mismatch& m) {
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08X", m.bits);
  return std::string("bits ") + bits + " = 0." + m.expected.exact.digits + " x 10^" +
         std::to_string(m.expected.exact.point) + ": FormatSingle \"" + m.text + "\", oracle \"" +
         m.expected.text + "\"" +
         (m.expected.one_rounding_differs ? ", one rounding at 7 digits differs" : "");
}

// Checks pattern_at(0) .. pattern_at(count - 1), skipping the non-finite ones,
// on every core; reports the first mismatches and gives how many there were.
template <typename PatternAt>
std::uint64_t CheckPatterns(std::uint64_t count, PatternAt pattern_at) {
#ifdef _WIN32
  // Under wine many threads contend for the wine server and make the check
  // slower, not faster.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
#else
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
#endif
  std::vector<std::vector<Mismatch>> found(threads);
  std::vector<std::uint64_t> failures(threads, 0);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (std::uint64_t i = t; i < count; i += threads) {
        const std::uint32_t bits = pattern_at(i);
        if (((bits >> 23) & 0xFF) == 0xFF) continue;  // not finite
        const float x = std::bit_cast<float>(bits);
        oracle::OracleResult expected = oracle::ExpectedFormat(x);
        Text text = FormatSingle(x);
        if (text == expected.text && !expected.one_rounding_differs) continue;
        if (++failures[t] <= 10) found[t].push_back({bits, std::move(text), std::move(expected)});
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::uint64_t total = 0;
  for (unsigned t = 0; t < threads; ++t) {
    total += failures[t];
    for (const Mismatch& m : found[t]) ADD_FAILURE() << Describe(m);
  }
  return total;
}

std::uint64_t CheckBinade(int biased_exponent) {
  const std::uint32_t first = static_cast<std::uint32_t>(biased_exponent) << 23;
  return CheckPatterns(1u << 23,
                       [first](std::uint64_t i) { return first + static_cast<std::uint32_t>(i); });
}

TEST(FormatSingleOracleTest, OracleAgreesWithHandComputedValues) {
  EXPECT_EQ(oracle::ExpectedFormat(1000000.5f).text, " 1000001");
  EXPECT_EQ(oracle::ExpectedFormat(0.01f).text, " .01");
  EXPECT_EQ(oracle::ExpectedFormat(1e11f).text, " 1E+11");
  EXPECT_EQ(oracle::ExpectedFormat(-0.5f).text, "-.5");
  EXPECT_EQ(oracle::ExactValue(0.01f).digits, "999999977648258209228515625");
  EXPECT_EQ(oracle::ExactValue(0.01f).point, -2);
  EXPECT_EQ(oracle::ExactValue(std::bit_cast<float>(0x00000001u)).digits.size(), 105u);
}

// [2^19, 2^20): spacing 1/16, so every 1000000.5-like halfway at the 7th
// digit, and the carries from 999999.9375 to 1000000.
TEST(FormatSingleOracleTest, EverySingleFrom2To19Up) { EXPECT_EQ(CheckBinade(127 + 19), 0u); }

// [2^-7, 2^-6): holds the single just below 0.01, whose digits carry to .01,
// and the change from the fixed to the exponent form at E = -8.
TEST(FormatSingleOracleTest, EverySingleFrom2ToMinus7Up) { EXPECT_EQ(CheckBinade(127 - 7), 0u); }

// [2^36, 2^37): holds the single just below 1E+11, carried to 1E+11.
TEST(FormatSingleOracleTest, EverySingleFrom2To36Up) { EXPECT_EQ(CheckBinade(127 + 36), 0u); }

// Every bit pattern has the same chance: subnormals, both signs, all binades.
TEST(FormatSingleOracleTest, RandomSample) {
  std::mt19937 generator(20240611);
  std::vector<std::uint32_t> patterns(1 << 20);
  for (std::uint32_t& bits : patterns) bits = static_cast<std::uint32_t>(generator());
  EXPECT_EQ(CheckPatterns(patterns.size(), [&](std::uint64_t i) { return patterns[i]; }), 0u);
}

// The 129 singles around every power of ten, where a digit is added or lost
// and the form can change.
TEST(FormatSingleOracleTest, AroundEveryPowerOfTen) {
  std::vector<std::uint32_t> centers;
  for (int power = -45; power <= 38; ++power) {
    // strtof, not stof: a subnormal result is no error here.
    const float near = std::strtof(("1e" + std::to_string(power)).c_str(), nullptr);
    centers.push_back(std::bit_cast<std::uint32_t>(near));
  }
  EXPECT_EQ(CheckPatterns(centers.size() * 129,
                          [&](std::uint64_t i) {
                            const std::uint32_t center = centers[i / 129];
                            const std::uint32_t offset = static_cast<std::uint32_t>(i % 129);
                            return center < 64 ? offset : center - 64 + offset;
                          }),
            0u);
}

}  // namespace
}  // namespace dalvecor
