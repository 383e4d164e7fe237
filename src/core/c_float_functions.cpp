// The C library's float trigonometry, defined by the game so that every caller in the program
// gets drift::fp's bits: a static link (the web) takes these instead of the library's, and a
// dynamic one (the desktop) lets them stand in for the shared Bullet's calls as well.
// <cmath> is not included on purpose: its declarations of these names carry the library's
// attributes, which the definitions need not repeat.

#include "core/float_functions.h"

extern "C" {

float sinf(float x) { return drift::fp::sin(x); }
float cosf(float x) { return drift::fp::cos(x); }
void sincosf(float x, float* sine, float* cosine) { drift::fp::sinCos(x, sine, cosine); }
float tanf(float x) { return drift::fp::tan(x); }
float atanf(float x) { return drift::fp::atan(x); }
float atan2f(float y, float x) { return drift::fp::atan2(y, x); }
float asinf(float x) { return drift::fp::asin(x); }
float acosf(float x) { return drift::fp::acos(x); }

}  // extern "C"
