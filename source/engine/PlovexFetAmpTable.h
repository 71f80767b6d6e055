#pragma once

#include "../dsp/LaneTypes.h"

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

/** The curve as straight segments, for the pair lookup: entry n holds G[n] and the step
    to the next entry, G[min (n, 2046) + 1] - G[n], the same difference fetGain() takes.
    Filled once when the library loads, from the constant table. */
struct FetGainSegments
{
    double segment[fetAmpTableSize - 1][2];
};

inline const FetGainSegments fetGainSegments = []
{
    FetGainSegments t {};
    const double* curve = FETAMPTABLE + 1;
    for (int n = 0; n < fetAmpTableSize - 1; ++n)
    {
        t.segment[n][0] = curve[n];
        t.segment[n][1] = curve[std::min (n, 2046) + 1] - curve[n];
    }
    return t;
}();

/** fetGain() for a channel pair: the same numbers, one position computation for both
    and one load per channel. */
inline DSP::Lanes fetGain (DSP::Lanes controlVoltageSum) noexcept
{
#if defined(__SSE2__)
    const DSP::Lanes u = (controlVoltageSum - 1.0) * 0.5 + 0.5;
    const DSP::Lanes position = DSP::select (u > 1.0, DSP::broadcast (2047.0), DSP::laneMax (DSP::Lanes {}, u) * 2047.0);
    const __m128i n = _mm_cvttpd_epi32 ((__m128d) position);
    const DSP::Lanes phi = position - (DSP::Lanes) _mm_cvtepi32_pd (n);
    const __m128d first = _mm_loadu_pd (fetGainSegments.segment[_mm_cvtsi128_si32 (n)]);
    const __m128d second = _mm_loadu_pd (fetGainSegments.segment[_mm_cvtsi128_si32 (_mm_shuffle_epi32 (n, 1))]);
    const DSP::Lanes low = (DSP::Lanes) _mm_unpacklo_pd (first, second);
    const DSP::Lanes step = (DSP::Lanes) _mm_unpackhi_pd (first, second);
    return low + step * phi;
#else
    return DSP::Lanes { fetGain (controlVoltageSum[0]), fetGain (controlVoltageSum[1]) };
#endif
}
} // namespace QLM::Plovex
