#include "track/seconds_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace drift {

namespace {

// A float's exact decimal value has at most 112 significant digits (a full mantissa just above
// the smallest normal); asking for more means printf never rounds, so we round only once, here.
constexpr int kExactDigits = 120;

void copy(char* out, std::size_t& size, std::string_view s) {
  for (char c : s) out[size++] = c;
}

// Adds one to the decimal digits [first, last); returns true when it carried out of the first.
bool incrementDigits(char* first, char* last) {
  for (char* p = last; p != first;) {
    --p;
    if (*p != '9') {
      ++*p;
      return false;
    }
    *p = '0';
  }
  return true;
}

// Below ten million a float times the power of ten that leaves seven whole digits needs at most
// 24 + 20 bits, so the double product is exact and the rounding can be done in integers. This
// runs in every frame; the digit-string path below covers the rest.
bool roundedWholeFast(double a, std::uint64_t& out) {
  if (!(a < 1e7)) return false;
  if (a < 0.1) {  // seven digits still leave it below 0.1
    out = 0;
    return true;
  }
  int k = 7;  // 10^k scales the value to seven whole digits
  for (double bound = 1; a >= bound && k > 0; bound *= 10) --k;
  std::uint64_t scale = 1;
  for (int i = 0; i < k; ++i) scale *= 10;
  const auto r = static_cast<std::uint64_t>(std::floor(a * static_cast<double>(scale) + 0.5));
  if (a < 1) {  // the seven digits are all fractional: r / 10^7
    out = r >= 5000000 ? 1 : 0;
    return true;
  }
  out = r / scale + ((r % scale) * 2 >= scale && scale > 1 ? 1 : 0);
  return true;
}

}  // namespace

SecondsText::SecondsText(float seconds) {
  std::uint64_t fast;
  if (std::isfinite(seconds) && roundedWholeFast(std::fabs(static_cast<double>(seconds)), fast)) {
    if (seconds < 0 && fast != 0) text_[size_++] = '-';
    char* end = std::to_chars(text_ + size_, text_ + kCapacity, fast).ptr;
    size_ = static_cast<std::size_t>(end - text_);
    return;
  }
  if (std::isnan(seconds)) {
    copy(text_, size_, "NaN");
    return;
  }
  if (std::isinf(seconds)) {
    copy(text_, size_, seconds < 0 ? "-Infinity" : "Infinity");
    return;
  }
  if (seconds == 0) {
    copy(text_, size_, "0");
    return;
  }

  // "-d.ddd…e±x": every digit of the exact value.
  char exact[kExactDigits + 16];
  std::snprintf(exact, sizeof exact, "%.*e", kExactDigits - 1, static_cast<double>(seconds));
  const char* p = exact;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[kExactDigits];
  int count = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.' && count < kExactDigits) digits[count++] = *p;
  ++p;
  const bool negativeExponent = *p == '-';
  ++p;
  int exponent = 0;
  for (; *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10 + (*p - '0');
  if (negativeExponent) exponent = -exponent;

  // Seven significant digits; the eighth decides, a half going up.
  constexpr int kSignificant = 7;
  if (digits[kSignificant] >= '5' && incrementDigits(digits, digits + kSignificant)) {
    digits[0] = '1';  // 9999999.5 became 10000000: the rest are zeros already
    ++exponent;
  }
  for (int i = kSignificant; i < count; ++i) digits[i] = '0';

  // Then to a whole number, again a half going up. The value is d0.d1…d6 × 10^exponent.
  char whole[kCapacity];
  std::size_t wholeSize = 0;
  if (exponent >= 0) {
    const int intDigits = exponent + 1;
    whole[wholeSize++] = '0';  // room for a carry out of the first digit
    for (int i = 0; i < intDigits; ++i) whole[wholeSize++] = i < kSignificant ? digits[i] : '0';
    const bool roundUp = intDigits < kSignificant && digits[intDigits] >= '5';
    if (roundUp) incrementDigits(whole, whole + wholeSize);
  } else {
    const bool roundUp = exponent == -1 && digits[0] >= '5';
    whole[wholeSize++] = roundUp ? '1' : '0';
  }

  std::size_t first = 0;
  while (first + 1 < wholeSize && whole[first] == '0') ++first;
  const bool zero = wholeSize - first == 1 && whole[first] == '0';
  if (negative && !zero) text_[size_++] = '-';
  copy(text_, size_, std::string_view(whole + first, wholeSize - first));
}

std::int32_t wholeSecondsHalfEven(float seconds) {
  if (std::isnan(seconds)) return 0;
  const double value = seconds;
  // Beyond these every value rounds outside the int32 range.
  if (value >= 2147483647.5) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.5) return std::numeric_limits<std::int32_t>::min();
  // Exact in double for every float: no rounding mode involved.
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return static_cast<std::int32_t>(whole);
}

}  // namespace drift
