#pragma once

#include "../../dsp/FilterDesign.h"
#include "../../dsp/LaneTypes.h"

#include <type_traits>

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
using DSP::Lanes;

/** The amplifier's harmonic colour: Chebyshev weights, fundamental first at index 1,
    of a degree-7 polynomial designed for a sine of amplitude `shaperScale`. */
inline constexpr int shaperOrder = 7;
inline constexpr double HARMONICS[8] = { 0.0,
                                         7.943282347242816,
                                         0.01548816618912481,
                                         -0.006237348354824191,
                                         0.0002089296130854041,
                                         -0.0012589254117941675,
                                         0.0001757923613958693,
                                         -0.0010839269140212038 };
inline constexpr double shaperScale = 8.7;

/** Waveshaper: the polynomial c over its monotone range low .. high, for a double or
    any lane type. */
template <typename V>
QLM_KERNEL V polynomial (V x, const double* c, V low, V high) noexcept
{
    const V y0 = DSP::laneMin (DSP::laneMax (x, low), high);
    const V y2 = y0 * y0;
    const V y4 = y2 * y2;
    return ((c[0] + c[1] * y0) + y2 * (c[2] + c[3] * y0)) + y4 * ((c[4] + c[5] * y0) + y2 * (c[6] + c[7] * y0));
}

/** The waveshaper on a pair's F phases, independent of the feedback loop: with wide
    lanes two phases at a time. */
template <typename V, int F>
QLM_KERNEL void shape (const Lanes (&x)[F], const double* c, Lanes low, Lanes high, Lanes (&y)[F]) noexcept
{
    using W = std::conditional_t<(F >= DSP::pairsIn<V>), V, Lanes>;
    constexpr int step = DSP::pairsIn<W>;
    for (int p = 0; p < F; p += step)
    {
        const W shaped = polynomial (DSP::gather<W> (x + p), c, DSP::repeated<W> (low), DSP::repeated<W> (high));
        for (int q = 0; q < step; ++q)
            y[p + q] = DSP::pairOf (shaped, q);
    }
}

/** The coupling capacitor after the waveshaper: a first-order DC blocker. */
QLM_KERNEL Lanes blockDc (Lanes y, const DSP::FilterCoefficients& dc, Lanes& state) noexcept
{
    const Lanes z = dc.b0 * y + state;
    state = dc.b1 * y - dc.a1 * z;
    return z;
}
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
