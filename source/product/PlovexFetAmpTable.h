#pragma once

#include "../dsp/Lanes.h"

#include <algorithm>

#if defined(__SSE2__)
  #include <emmintrin.h>
#endif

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

/** fetGain() for a channel pair: the same numbers, one position computation for both. */
inline DSP::Lanes fetGain (DSP::Lanes controlVoltageSum) noexcept
{
#if defined(__SSE2__)
    const double* curve = FETAMPTABLE + 1;
    const DSP::Lanes u = (controlVoltageSum - 1.0) * 0.5 + 0.5;
    const DSP::Lanes position = DSP::select (u > 1.0, DSP::broadcast (2047.0), DSP::laneMax (DSP::Lanes {}, u) * 2047.0);
    const __m128i n = _mm_cvttpd_epi32 ((__m128d) position);
    const DSP::Lanes phi = position - (DSP::Lanes) _mm_cvtepi32_pd (n);
    const int n0 = _mm_cvtsi128_si32 (n);
    const int n1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (n, 1));
    const DSP::Lanes low { curve[n0], curve[n1] };
    const DSP::Lanes high { curve[std::min (n0, 2046) + 1], curve[std::min (n1, 2046) + 1] };
    return low + (high - low) * phi;
#else
    return DSP::Lanes { fetGain (controlVoltageSum[0]), fetGain (controlVoltageSum[1]) };
#endif
}
} // namespace QLM::Plovex
