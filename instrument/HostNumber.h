// Numbers a host hands in (sample rates, time positions, control port values) are doubles
// that may be anything: NaN, infinite, far beyond any integer. Converting such a value with
// a plain cast or lround is undefined once it leaves the integer's range, so every one goes
// through here on its way to an integer.
#pragma once

#include <cmath>
#include <type_traits>

namespace HostNumber {

// The sample rates the plug-ins run at; a host offering another is refused.
constexpr double MinRate = 1.0, MaxRate = 1.0e7;

// v rounded to the nearest whole number (halves away from zero) and kept in [Low, High];
// NaN gives Otherwise. Defined for every double.
template <class Int>
Int Bounded(double v, Int Low, Int High, Int Otherwise) {
    static_assert(std::is_integral<Int>::value, "an integer type");
    if (std::isnan(v)) return Otherwise;
    // Compared as doubles first: only a value strictly inside the range is converted, and
    // the largest double below High (even for a 64-bit High) converts exactly.
    if (!(v > static_cast<double>(Low))) return Low;
    if (!(v < static_cast<double>(High))) return High;
    const double r = std::round(v);
    if (!(r < static_cast<double>(High))) return High;
    return static_cast<Int>(r);
}

// Whether v is a number in [Low, High] (NaN is not).
inline bool InRange(double v, double Low, double High) { return v >= Low && v <= High; }

}  // namespace HostNumber
