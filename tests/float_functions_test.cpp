/*
 * Holds the game's float trigonometry to two promises: results within 0.501 ulp of the exact
 * value, and the same bits when called by the C library's names. Two sweeps step through the
 * 32-bit patterns, turn each into a float with fromBits, score the result with ulpError against a
 * double computation and keep the worst score. Identity is checked on toBits values rather than
 * with ==. A last table pins signed zeros, infinities, NaN and the ends of the domains, which the
 * sweeps are not relied on to meet.
 */
#include "core/float_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace drift {
namespace {

// memcpy is the well-defined way to reinterpret the bytes; reading through a cast pointer would
// break the aliasing rules.
float fromBits(std::uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Comparing these bits tells -0.0 from 0.0, which == does not, and lets a NaN equal an identical
// NaN.
std::uint32_t toBits(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// How far `got` is from the exact value (the C library's double result stands in for it), in
// units of the float's last place there.
double ulpError(float got, double exact) {
  // 1e9 is far over the limit the tests allow, so a number returned where the exact result is NaN
  // fails the sweep.
  if (std::isnan(exact)) return std::isnan(got) ? 0 : 1e9;
  if (std::fabs(exact) > std::numeric_limits<float>::max())
    return got == static_cast<float>(exact) ? 0 : 1e9;
  int exponent;
  std::frexp(exact, &exponent);
  // frexp gives exact = m * 2^exponent with m from 0.5 up to 1, and a float keeps 24 bits of m, so
  // its last place is 2^(exponent - 24). For 1.0, m is 0.5 and exponent 1, giving 2^-23. Subnormal
  // floats are all 2^-149 apart, hence the floor.
  const double ulp = std::ldexp(1.0, exponent - 24 < -149 ? -149 : exponent - 24);
  return std::fabs(static_cast<double>(got) - exact) / ulp;
}

// Every 1021st float of all 2^32, so each exponent and sign is met with many mantissas.
constexpr std::uint64_t kStride = 1021;

struct OneArgument {
  const char* name;
  float (*ours)(float);
  float (*cName)(float);  // the C library's name, which the game defines
  double (*exact)(double);
};

// The pointers themselves are volatile, so the compiler must load them for each call and cannot
// put its own built-in or a constant in place of the function linked under that name.
float (*volatile sinC)(float) = ::sinf;
float (*volatile cosC)(float) = ::cosf;
float (*volatile tanC)(float) = ::tanf;
float (*volatile atanC)(float) = ::atanf;
float (*volatile asinC)(float) = ::asinf;
float (*volatile acosC)(float) = ::acosf;
float (*volatile atan2C)(float, float) = ::atan2f;
void (*volatile sincosC)(float, float*, float*) = ::sincosf;

TEST(FloatFunctionsTest, WithinHalfAnUlpAndUnderTheCNamesOverTheWholeRange) {
  const OneArgument functions[] = {
      {"sin", fp::sin, sinC, [](double x) { return std::sin(x); }},
      {"cos", fp::cos, cosC, [](double x) { return std::cos(x); }},
      {"tan", fp::tan, tanC, [](double x) { return std::tan(x); }},
      {"atan", fp::atan, atanC, [](double x) { return std::atan(x); }},
      {"asin", fp::asin, asinC, [](double x) { return std::asin(x); }},
      {"acos", fp::acos, acosC, [](double x) { return std::acos(x); }},
  };
  for (const OneArgument& f : functions) {
    double worst = 0;
    float worstAt = 0;
    int cNameDiffers = 0;
    // The counter has 64 bits because a 32-bit one would wrap before reaching 2^32 and the loop
    // would not end. The stride gives about 4.2 million values, some 8200 for each exponent.
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += kStride) {
      const float x = fromBits(static_cast<std::uint32_t>(bits));
      const float got = f.ours(x);
      const double error = ulpError(got, f.exact(x));
      if (error > worst) worst = error, worstAt = x;
      if (toBits(f.cName(x)) != toBits(got)) ++cNameDiffers;
    }
    // Rounded once from a double within 1e-13: half an ulp and a little.
    EXPECT_LE(worst, 0.501) << f.name << " at " << worstAt;
    EXPECT_EQ(cNameDiffers, 0) << f.name << ": the C name is not the game's function";
  }
}

TEST(FloatFunctionsTest, Atan2AndSinCosOverTheWholeRange) {
  double worst = 0;
  int sinCosDiffers = 0;
  int cNameDiffers = 0;
  // The multiplier for x is odd, so keeping the low 32 bits of the product maps different y
  // patterns to different x patterns.
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += kStride) {
    const float y = fromBits(static_cast<std::uint32_t>(bits));
    // x walks the bit patterns in another order, so all quadrants and ratios come up.
    const float x = fromBits(static_cast<std::uint32_t>(bits * 2654435761u));
    const float angle = fp::atan2(y, x);
    const double error = ulpError(angle, std::atan2(static_cast<double>(y), x));
    if (error > worst) worst = error;
    if (toBits(atan2C(y, x)) != toBits(angle)) ++cNameDiffers;
    float s, c, sC, cC;
    fp::sinCos(y, &s, &c);
    sincosC(y, &sC, &cC);
    const bool same = toBits(s) == toBits(fp::sin(y)) && toBits(c) == toBits(fp::cos(y)) &&
                      toBits(sC) == toBits(s) && toBits(cC) == toBits(c);
    // sinCos is held only to the bits of sin and cos, whose accuracy the sweep above measures. A
    // NaN y is not counted, so nothing is asked about which NaN comes back.
    if (!same && !std::isnan(y)) ++sinCosDiffers;
  }
  EXPECT_LE(worst, 0.501);
  EXPECT_EQ(cNameDiffers, 0);
  EXPECT_EQ(sinCosDiffers, 0);
}

// The one-argument sweep steps over several of these: 1.0 is pattern 1065353216, which leaves 976
// when divided by 1021, and -0.0 and infinity are missed in the same way.
TEST(FloatFunctionsTest, EdgesOfTheDomain) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Expected values are the exact ones rounded once to float, as the functions' results should be,
  // so they can be compared bit for bit.
  const float pi = static_cast<float>(3.141592653589793);
  const float halfPi = static_cast<float>(1.5707963267948966);
  struct Case {
    const char* what;
    float got, expected;
  } cases[] = {
      {"sin(-0)", fp::sin(-0.0f), -0.0f},
      {"tan(-0)", fp::tan(-0.0f), -0.0f},
      {"atan(-0)", fp::atan(-0.0f), -0.0f},
      {"asin(-0)", fp::asin(-0.0f), -0.0f},
      {"cos(0)", fp::cos(0.0f), 1.0f},
      {"sin(inf)", fp::sin(inf), nan},
      {"cos(-inf)", fp::cos(-inf), nan},
      {"tan(nan)", fp::tan(nan), nan},
      {"atan(inf)", fp::atan(inf), halfPi},
      {"atan(-inf)", fp::atan(-inf), -halfPi},
      {"asin(1)", fp::asin(1.0f), halfPi},
      {"asin(-1.5)", fp::asin(-1.5f), nan},
      {"acos(-1)", fp::acos(-1.0f), pi},
      {"acos(1)", fp::acos(1.0f), 0.0f},
      {"acos(2)", fp::acos(2.0f), nan},
      {"atan2(0, -0)", fp::atan2(0.0f, -0.0f), pi},
      {"atan2(-0, 0)", fp::atan2(-0.0f, 0.0f), -0.0f},
      {"atan2(-0, -1)", fp::atan2(-0.0f, -1.0f), -pi},
      {"atan2(1, 0)", fp::atan2(1.0f, 0.0f), halfPi},
      {"atan2(inf, inf)", fp::atan2(inf, inf), static_cast<float>(0.7853981633974483)},
      {"atan2(-inf, -inf)", fp::atan2(-inf, -inf), static_cast<float>(-2.356194490192345)},
      {"atan2(1, -inf)", fp::atan2(1.0f, -inf), pi},
      {"atan2(-1, inf)", fp::atan2(-1.0f, inf), -0.0f},
      {"atan2(nan, 1)", fp::atan2(nan, 1.0f), nan},
  };
  for (const Case& c : cases) {
    // NaN has many bit patterns, so any of them is accepted; the other rows must match exactly,
    // including the sign of a zero.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(c.got)) << c.what;
    } else {
      EXPECT_EQ(toBits(c.got), toBits(c.expected)) << c.what << " = " << c.got;
    }
  }
}

}  // namespace
}  // namespace drift
