#pragma once
// The game's own float trigonometry. The C libraries of the desktop and of the web round these
// differently in the last bit, and the physics amplifies one bit into another lap time; with
// one implementation built from + - * / and sqrt only, every build computes the same bits.
// c_float_functions.cpp hands them out under the C library's names, so the scripts, the
// vehicle and Bullet all call them without knowing.
// Accuracy against the exact value: within one unit in the last place over the whole range
// (tests/float_functions_test.cpp sweeps it; the figures are in bench/float_functions_bench).

namespace drift::fp {

float sin(float x);
float cos(float x);
void sinCos(float x, float* sine, float* cosine);
float tan(float x);
float atan(float x);
float atan2(float y, float x);
float asin(float x);
float acos(float x);

}  // namespace drift::fp
