#pragma once

#include <algorithm>

namespace QLM::Plovex
{
inline constexpr int fetAmpTableSize = 2049;

/** The FET amplifier's linear gain against its normalised control voltage.
    Entry 0 is unused; G[k] = FETAMPTABLE[k + 1] for k = 0 .. 2047 runs from the idle
    gain 8.511380382 (+18.6 dB) down to 0.1737800829 (-15.2 dB). */
extern const double FETAMPTABLE[fetAmpTableSize];

/** The FET's gain for a control-voltage sum: the curve read with linear
    interpolation, held at its ends. */
inline double fetGain (double controlVoltageSum) noexcept
{
    const double* curve = FETAMPTABLE + 1;
    const double u = (controlVoltageSum - 1.0) * 0.5 + 0.5;
    const double position = u > 1.0 ? 2047.0 : std::max (0.0, u) * 2047.0;
    const int n = (int) position;
    const double phi = position - n;
    const int m = std::min (n, 2046);
    return curve[n] + (curve[m + 1] - curve[n]) * phi;
}
} // namespace QLM::Plovex
