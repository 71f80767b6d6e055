#pragma once

namespace QLM::Plovex
{
inline constexpr int fetAmpTableSize = 2049;

/** The FET amplifier's linear gain against its normalised control voltage.
    Entry 0 is unused; G[k] = FETAMPTABLE[k + 1] for k = 0 .. 2047 runs from the idle
    gain 8.511380382 (+18.6 dB) down to 0.1737800829 (-15.2 dB). */
extern const double FETAMPTABLE[fetAmpTableSize];
} // namespace QLM::Plovex
