/*
 * Pins two ways of rounding seconds that differ on halves. SecondsText first brings a value to
 * seven significant digits and then to a whole number, halves away from zero, while
 * wholeSecondsHalfEven goes straight to the nearest integer, halves to even. So 0.5 reads "1" in
 * the first and gives 0 in the second. Each test runs a table of inputs that sit on or next to a
 * boundary.
 */
#include "track/seconds_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace drift {
namespace {

struct TextRow {
  float seconds;
  const char* text;
};

// The order of the two roundings shows in the result: 2.4999998 is below the half, but seven
// digits make it 2.500000 and so "3". A result of zero carries no minus sign, as -0.4 shows.
TEST(SecondsText, SevenDigitsThenWholeHalfUp) {
  const TextRow rows[] = {
      {58.5f, "59"},
      {59.5f, "60"},
      {59.6f, "60"},
      {7.6f, "8"},
      {5.0f, "5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {2.4999998f, "3"},   // 2.49999976… is 2.500000 at seven digits
      {2.4999995f, "3"},   // 2.49999952…: an eighth digit of 5 goes up too
      {2.4999993f, "2"},   // 2.49999928… stays below the half
      {0.49999997f, "1"},  // 0.49999997… becomes 0.5000000
      {0.4999999f, "0"},   // 0.49999991… stays 0.4999999
      {0.5f, "1"},
      {0.04f, "0"},
      {999999.5f, "1000000"},
      {99.99996f, "100"},
      {9999999.0f, "9999999"},      // the last value of the integer path
      {10000000.0f, "10000000"},    // the first of the digit-string path
      {123456789.0f, "123456800"},  // only seven digits survive
      {-2.5f, "-3"},
      {-0.4f, "0"},
      {std::numeric_limits<float>::max(), "340282300000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(), "0"},
  };
  for (const TextRow& row : rows) {
    // Adds the expected text to a failure message, since the check itself is the same line for
    // every row.
    SCOPED_TRACE(row.text);
    EXPECT_EQ(SecondsText(row.seconds).view(), row.text);
  }
}

TEST(SecondsText, NonFiniteValuesGetAWord) {
  EXPECT_EQ(SecondsText(std::numeric_limits<float>::quiet_NaN()).view(), "NaN");
  EXPECT_EQ(SecondsText(std::numeric_limits<float>::infinity()).view(), "Infinity");
  EXPECT_EQ(SecondsText(-std::numeric_limits<float>::infinity()).view(), "-Infinity");
}

struct WholeRow {
  float seconds;
  std::int32_t whole;
};

// Out-of-range values stop at the int32 limits and NaN gives 0. With no seven-digit step first,
// 179.49998 stays 179.
TEST(WholeSeconds, NearestWithHalvesToEven) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const WholeRow rows[] = {
      {179.5f, 180},
      {178.5f, 178},
      {0.5f, 0},
      {-0.5f, 0},
      {-1.5f, -2},
      {2.5f, 2},
      {0.75f, 1},
      {179.49998f, 179},
      {-2.6f, -3},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {2147483648.0f, kMax},
      {-2147483648.0f, kMin},
      {-3e9f, kMin},
      {std::numeric_limits<float>::infinity(), kMax},
      {-std::numeric_limits<float>::infinity(), kMin},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const WholeRow& row : rows) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(wholeSecondsHalfEven(row.seconds), row.whole);
  }
}

}  // namespace
}  // namespace drift
