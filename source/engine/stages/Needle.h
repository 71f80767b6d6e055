#pragma once

#include "../../dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace QLM::Plovex
{
/** What the needle shows: the "Meter Mode" choices, in their order. */
enum MeterSource : int
{
    inputMeter,
    gainReductionMeter,
    outputMeter
};

/** What the needle is driven by in one sample: the input level, the gain-reduction
    reading (0.7 at rest, falling in proportion to the deepest gain ratio) or the output
    level. */
inline double needleReading (MeterSource source, double inputLevel, double gainRatio, double outputLevel) noexcept
{
    if (source == gainReductionMeter)
        return std::min (1.0, 0.7 * gainRatio);
    return source == inputMeter ? inputLevel : outputLevel;
}

/** The VU needle's ballistics: the rectified meter source through a 2 Hz,
    Q 0.45 low-pass, the way a moving coil with its damping follows a signal.
    It rises to 63 % in about 184 ms and to 99 % in about 650 ms without
    overshoot. The fed-back history is held to the scale's 0 .. 1. */
struct NeedleBallistics
{
    DSP::FilterCoefficients filter;
    double history[4] {}; // x[n-1], x[n-2], y[n-1], y[n-2]
    double latest = 0.0;

    void design (double sampleRate) noexcept { filter = DSP::secondOrderLowPass (2.0, 0.45, sampleRate); }

    /** The needle standing still at `position`. */
    void rest (double position) noexcept
    {
        std::fill (history, history + 4, position);
        latest = position;
    }

    void update (double source) noexcept
    {
        const auto& c = filter;
        const double x = std::fabs (source);
        const double y = c.b0 * x + c.b1 * history[0] + c.b2 * history[1] - c.a1 * history[2] - c.a2 * history[3];
        history[3] = history[2];
        history[2] = std::clamp (y, 0.0, 1.0);
        history[1] = history[0];
        history[0] = x;
        latest = y;
    }
};
} // namespace QLM::Plovex
