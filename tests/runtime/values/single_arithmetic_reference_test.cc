// The stored sums and differences of singles against the results of the x86
// build, whose sums are formed in the x87's 64-bit significand: on a machine
// whose long double has that significand the test forms those results itself
// and compares case by case; everywhere the results of each family of cases
// must hash to the digest the x86 build gave, so a machine whose sums differ
// in a single bit anywhere fails.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "runtime/values/single_arithmetic.h"
#include "tests/runtime/raised_error.h"

namespace dalvecor {
namespace {

// What a store gives: the single's bits, or this marker (a NaN, which a store
// never gives) for error 6.
constexpr std::uint32_t kOverflowMarker = 0x7FC0DEADu;

// A portable generator: the same cases on every machine.
class SplitMix64 {
 public:
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_ = 0x0DA17EC02u;
};

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A finite single from its sign, biased exponent (0 to 254) and fraction.
float SingleOf(std::uint64_t sign, int exponent, std::uint64_t fraction) {
  return FromBits(static_cast<std::uint32_t>(
      ((sign & 1) << 31) | (static_cast<std::uint64_t>(exponent) << 23) | (fraction & 0x7FFFFF)));
}

std::uint32_t Stored(double unstored) {
  std::uint32_t bits = kOverflowMarker;
  ErrorFrom([&] { bits = std::bit_cast<std::uint32_t>(StoreSingle(unstored)); });
  return bits;
}

// The x86 build's store of a +- b, where this machine can form it.
std::uint32_t ReferenceStored(float a, float b, bool subtract) {
  const long double sum = subtract ? static_cast<long double>(a) - static_cast<long double>(b)
                                   : static_cast<long double>(a) + static_cast<long double>(b);
  if (!(std::fabs(sum) < 0x1.ffffffp127L)) return kOverflowMarker;
  return std::bit_cast<std::uint32_t>(static_cast<float>(sum));
}

constexpr bool kHasX87Significand = std::numeric_limits<long double>::digits == 64;

struct Family {
  const char* name;
  // The digest of the x86 build's results over the family's cases.
  std::uint64_t digest;
  // The i-th pair of the family.
  void (*pair)(SplitMix64& random, float& a, float& b);
};

const Family kFamilies[] = {
    // Any two finite singles: mostly far apart, where the smaller one is lost.
    {"any two singles", 0xfea3c92bdb93a8c4u,
     [](SplitMix64& random, float& a, float& b) {
       const std::uint64_t r = random.Next();
       a = SingleOf(r >> 63, static_cast<int>((r >> 23) % 255), r);
       b = SingleOf(r >> 62, static_cast<int>((r >> 40) % 255), r >> 32);
     }},
    // Exponents within 26 of each other: the sums whose rounding is close, ties
    // and carries into the next power of two included.
    {"close exponents", 0xa6e463a3d6518cc8u,
     [](SplitMix64& random, float& a, float& b) {
       const std::uint64_t r = random.Next();
       const int exponent = 1 + static_cast<int>((r >> 23) % 253);
       const int other = exponent + static_cast<int>((r >> 31) % 53) - 26;
       a = SingleOf(r >> 63, exponent, r);
       b = SingleOf(r >> 62, other < 0 ? 0 : (other > 254 ? 254 : other), r >> 37);
     }},
    // Next to the overflow threshold and among the subnormals.
    {"range ends", 0x548a9b906aee260eu,
     [](SplitMix64& random, float& a, float& b) {
       const std::uint64_t r = random.Next();
       if ((r & 1) != 0) {
         // Beside the largest singles, with a second operand of any size from
         // far below half their unit (2^103) to their own.
         const std::uint64_t near_top = (r >> 8) % 4 != 0 ? 0x7FFFFF - ((r >> 10) % 8) : r >> 8;
         a = SingleOf(r >> 63, 254 - static_cast<int>((r >> 1) % 2), near_top);
         b = SingleOf(r >> 62, 180 + static_cast<int>((r >> 2) % 75), r >> 33);
       } else {
         a = SingleOf(r >> 63, 0, r >> 8);
         b = SingleOf(r >> 62, static_cast<int>((r >> 2) % 3), r >> 33);
       }
     }},
    // What the summation adds: totals in minutes and seconds, with the
    // field's numbers, the carry's 1 and 60, and tenths.
    {"totals", 0x3a3a94b3e55eccbdu,
     [](SplitMix64& random, float& a, float& b) {
       const std::uint64_t r = random.Next();
       const float fields[] = {1.0f, 60.0f, 0.1f, 0.5f, 9.9f, 59.0f, 99.0f, -9.0f};
       a = static_cast<float>(static_cast<double>(r % 100000000) /
                              ((r >> 40) % 2 != 0 ? 10.0 : 1.0));
       b = (r >> 41) % 2 != 0 ? fields[(r >> 42) % 8] : static_cast<float>((r >> 45) % 100);
     }},
};

constexpr int kCasesPerFamily = 1 << 19;

std::uint64_t Fnv1a(std::uint64_t hash, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    hash = (hash ^ ((value >> shift) & 0xFF)) * 0x100000001B3u;
  }
  return hash;
}

TEST(SingleArithmeticReferenceTest, StoredSumsAndDifferencesMatchTheX86Build) {
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    SplitMix64 random;
    std::uint64_t digest = 0xCBF29CE484222325u;
    int mismatches = 0;
    for (int i = 0; i < kCasesPerFamily; ++i) {
      float a = 0, b = 0;
      family.pair(random, a, b);
      for (const bool subtract : {false, true}) {
        const std::uint32_t got = Stored(subtract ? SubtractSingles(a, b) : AddSingles(a, b));
        digest = Fnv1a(digest, got);
        if constexpr (kHasX87Significand) {
          const std::uint32_t want = ReferenceStored(a, b, subtract);
          if (got != want && ++mismatches <= 5) {
            ADD_FAILURE() << std::hexfloat << a << (subtract ? " - " : " + ") << b << ": "
                          << std::hex << got << " against " << want;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(digest, family.digest) << std::hex << "0x" << digest;
  }
}

// The one difference that is rounded unstored, of two positions: exact on
// every machine, over every pair around the ends of the range and a sample
// of the rest.
TEST(SingleArithmeticReferenceTest, DifferencesOfPositionsRoundExactly) {
  SplitMix64 random;
  int mismatches = 0;
  const auto check = [&mismatches](int end, int start) {
    const int exact = end - start;
    const int want = exact >= -32768 && exact <= 32767 ? exact : -1'000'000;
    int got = -1'000'000;
    ErrorFrom([&] {
      got = RoundToInt16(SubtractSingles(Int16ToSingle(static_cast<std::int16_t>(end)),
                                         Int16ToSingle(static_cast<std::int16_t>(start))));
    });
    if (got != want && ++mismatches <= 5) ADD_FAILURE() << end << " - " << start << ": " << got;
  };
  for (int end : {-32768, -32767, -1, 0, 1, 32766, 32767}) {
    for (int start : {-32768, -32767, -1, 0, 1, 32766, 32767}) check(end, start);
  }
  for (int i = 0; i < (1 << 16); ++i) {
    const std::uint64_t r = random.Next();
    check(static_cast<int>(r % 65536) - 32768, static_cast<int>((r >> 32) % 65536) - 32768);
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace dalvecor
