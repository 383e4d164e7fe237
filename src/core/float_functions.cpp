#include "core/float_functions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Everything is evaluated in double with + - * / and sqrt, which IEEE 754 rounds exactly on
// every platform, then rounded once to float; the argument reduction for sine and cosine is
// done in integers. The file is compiled without contraction into fused multiply-adds, so no
// compiler may change a rounding.

namespace drift::fp {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPiD = 3.141592653589793;
constexpr double kSixthPi = 0.5235987755982988;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTanTwelfthPi = 0.2679491924311227;
constexpr double kTwoOverPiD = 0.6366197723675814;
// 33 bits of pi/2, so that n * kHalfPiHigh is exact for n < 2^20, and the rest.
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
constexpr double kHalfPiLow = 6.07710050650619224932e-11;
// Adding and taking away 1.5 * 2^52 rounds a double to the nearest integer.
constexpr double kRoundToInteger = 0x1.8p52;
// pi/2 in units of 2^-64 of a quarter turn.
constexpr double kHalfPiOver2To64 = 0x1.921fb54442d18p-64;

// The binary digits of 2/pi after the point, enough for the largest float's reduction.
constexpr std::uint32_t kTwoOverPi[] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599,
                                        0x3C439041, 0xFE5163AB, 0xDEBBC561, 0xB7246E3A, 0x424DD2E0};
constexpr int kTwoOverPiWords = sizeof(kTwoOverPi) / sizeof(kTwoOverPi[0]);

std::uint32_t floatBits(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

std::uint32_t twoOverPiWord(int index) {
  return index >= 0 && index < kTwoOverPiWords ? kTwoOverPi[index] : 0;
}

// 32 digits of 2/pi from digit `first` on (digit 0 is the first after the point; digits before
// the point are zero).
std::uint32_t twoOverPiDigits(int first) {
  int word = first >= 0 ? first / 32 : -((31 - first) / 32);
  int shift = first - word * 32;
  std::uint64_t pair = (std::uint64_t{twoOverPiWord(word)} << 32) | twoOverPiWord(word + 1);
  return static_cast<std::uint32_t>(pair >> (32 - shift));
}

struct Reduced {
  double r;          // in [-pi/4, pi/4]
  unsigned quarter;  // x = r + quarter * pi/2, modulo a full turn
};

// x modulo pi/2, exactly enough for every float: x = m * 2^e with a 24-bit integer m, times a
// 128-digit window of 2/pi that starts where the product's digits stop being a multiple of 4.
// The product p then holds x * 2/pi modulo 4 as p * 2^-126: the quarter turns in its bits 126
// and 127, the fraction of one below them.
Reduced reduce(float x) {
  std::uint32_t bits = floatBits(x);
  std::uint32_t magnitude = bits & 0x7fffffffu;
  if (magnitude <= 0x3f490fdau) return {x, 0};  // |x| <= pi/4
  if (magnitude < 0x48800000u) {  // |x| < 2^18: pi/2 in two parts, the first exact times n
    const double n = (x * kTwoOverPiD + kRoundToInteger) - kRoundToInteger;
    const double r = (x - n * kHalfPiHigh) - n * kHalfPiLow;
    return {r, static_cast<unsigned>(static_cast<std::int64_t>(n)) & 3u};
  }
  int exponent = static_cast<int>(magnitude >> 23) - 150;
  std::uint64_t mantissa = (magnitude & 0x7fffffu) | 0x800000u;
  int first = exponent - 2;
  std::uint64_t carry = mantissa * twoOverPiDigits(first + 96);
  carry >>= 32;
  carry += mantissa * twoOverPiDigits(first + 64);
  std::uint64_t bits32To63 = carry & 0xffffffffu;
  carry >>= 32;
  carry += mantissa * twoOverPiDigits(first + 32);
  std::uint64_t bits64To95 = carry & 0xffffffffu;
  carry >>= 32;
  carry += mantissa * twoOverPiDigits(first);
  std::uint64_t bits96To127 = carry & 0xffffffffu;
  unsigned quarter = static_cast<unsigned>(bits96To127 >> 30);
  std::uint64_t fraction =
      ((bits96To127 & 0x3fffffffu) << 34) | (bits64To95 << 2) | (bits32To63 >> 30);
  // Round to the nearest quarter turn: a fraction over one half counts from the next one.
  std::int64_t signedFraction;
  std::memcpy(&signedFraction, &fraction, sizeof signedFraction);
  if (signedFraction < 0) quarter += 1;
  double r = static_cast<double>(signedFraction) * kHalfPiOver2To64;
  if (bits >> 31) return {-r, (4u - quarter) & 3u};
  return {r, quarter & 3u};
}

// Taylor series on [-pi/4, pi/4], the first term left out under 1e-13 of the sum: a ten
// thousandth of a float's last place.
double sinKernel(double r) {
  if (r == 0.0) return r;  // keeps the sign of zero
  double r2 = r * r;
  double p = -1.6059043836821613e-10;
  p = p * r2 + 2.505210838544172e-08;
  p = p * r2 - 2.7557319223985893e-06;
  p = p * r2 + 0.0001984126984126984;
  p = p * r2 - 0.008333333333333333;
  p = p * r2 + 0.16666666666666666;
  return r - r * r2 * p;
}

double cosKernel(double r) {
  double r2 = r * r;
  double p = 2.08767569878681e-09;
  p = p * r2 - 2.755731922398589e-07;
  p = p * r2 + 2.48015873015873e-05;
  p = p * r2 - 0.001388888888888889;
  p = p * r2 + 0.041666666666666664;
  p = p * r2 - 0.5;
  return 1.0 + r2 * p;
}

// 1/3, 1/5, ... 1/21: the atan series' coefficients, rounded as the division would.
constexpr double kAtanCoefficients[] = {1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                                        1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21};
constexpr int kAtanTerms = sizeof(kAtanCoefficients) / sizeof(kAtanCoefficients[0]);

// atan of t in [-tan(pi/12), tan(pi/12)]: each term is under a fourteenth of the one before.
double atanSeries(double t) {
  double t2 = t * t;
  double p = kAtanCoefficients[kAtanTerms - 1];
  for (int n = kAtanTerms - 2; n >= 0; --n) p = kAtanCoefficients[n] - t2 * p;
  return t - t * t2 * p;
}

// atan of t >= 0, infinity included.
double atanPositive(double t) {
  bool inverted = t > 1.0;
  if (inverted) t = 1.0 / t;
  double a;
  if (t > kTanTwelfthPi) {
    a = kSixthPi + atanSeries((t * kSqrt3 - 1.0) / (kSqrt3 + t));
  } else {
    a = atanSeries(t);
  }
  return inverted ? kHalfPi - a : a;
}

// The angle of (x, y) for finite values, not both zero, y >= 0.
double angleUpperHalf(double y, double x) {
  if (x == 0.0) return kHalfPi;
  double a = atanPositive(y / std::fabs(x));
  return x < 0.0 ? kPiD - a : a;
}

float withSignOf(double magnitude, float x) {
  float result = static_cast<float>(magnitude);
  return std::signbit(x) ? -result : result;
}

}  // namespace

float sin(float x) {
  if (!std::isfinite(x)) return x - x;
  Reduced a = reduce(x);
  double s = (a.quarter & 1u) ? cosKernel(a.r) : sinKernel(a.r);
  return static_cast<float>(a.quarter & 2u ? -s : s);
}

float cos(float x) {
  if (!std::isfinite(x)) return x - x;
  Reduced a = reduce(x);
  double c = (a.quarter & 1u) ? sinKernel(a.r) : cosKernel(a.r);
  return static_cast<float>((a.quarter + 1u) & 2u ? -c : c);
}

void sinCos(float x, float* sine, float* cosine) {
  if (!std::isfinite(x)) {
    *sine = *cosine = x - x;
    return;
  }
  Reduced a = reduce(x);
  double s = sinKernel(a.r);
  double c = cosKernel(a.r);
  if (a.quarter & 1u) {
    double t = s;
    s = c;
    c = -t;
  }
  if (a.quarter & 2u) {
    s = -s;
    c = -c;
  }
  *sine = static_cast<float>(s);
  *cosine = static_cast<float>(c);
}

float tan(float x) {
  if (!std::isfinite(x)) return x - x;
  Reduced a = reduce(x);
  double s = sinKernel(a.r);
  double c = cosKernel(a.r);
  return static_cast<float>((a.quarter & 1u) ? -c / s : s / c);
}

float atan(float x) {
  if (std::isnan(x)) return x + x;
  return withSignOf(atanPositive(std::fabs(static_cast<double>(x))), x);
}

float atan2(float y, float x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  double a;
  if (std::isinf(y)) {
    a = std::isinf(x) ? (x > 0 ? kHalfPi / 2 : 3 * kHalfPi / 2) : kHalfPi;
  } else if (std::isinf(x)) {
    a = x > 0 ? 0.0 : kPiD;
  } else if (y == 0) {
    a = std::signbit(x) ? kPiD : 0.0;
  } else {
    a = angleUpperHalf(std::fabs(static_cast<double>(y)), x);
  }
  return withSignOf(a, y);
}

float asin(float x) {
  if (!(std::fabs(x) <= 1.0f)) return (x - x) / (x - x);
  double d = std::fabs(static_cast<double>(x));
  double c = std::sqrt((1.0 - d) * (1.0 + d));
  return withSignOf(c == 0.0 ? kHalfPi : atanPositive(d / c), x);
}

float acos(float x) {
  if (!(std::fabs(x) <= 1.0f)) return (x - x) / (x - x);
  double d = x;
  double c = std::sqrt((1.0 - d) * (1.0 + d));
  return static_cast<float>(angleUpperHalf(c, d));
}

}  // namespace drift::fp
