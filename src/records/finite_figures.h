// Figures computed from damaged files or extreme settings stay numbers that can be shown.
#pragma once
#include <cmath>

// A figure that overflowed on the way (inf) or has no value (nan) counts as 0.
inline double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }
