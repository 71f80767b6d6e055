#pragma once

#include "../../dsp/CircularBuffer.h"
#include "../../dsp/LaneTypes.h"
#include "../../dsp/Oversampler.h"
#include "Levels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
using DSP::Lanes;

/** The dry path's delay: the latency of the oversampled path, so that the two mix in
    time. */
inline constexpr int dryDelayLength = 32;

/** Input samples beyond what any audio can be. A NaN or infinite sample becomes
    silence, so it never reaches a filter or control-voltage state; a finite sample
    outside float range is held at the largest float. */
QLM_KERNEL double sanitise (double v) noexcept
{
    constexpr double limit = (double) FLT_MAX;
    if (std::fabs (v) <= limit)
        return v;
    return std::isfinite (v) ? std::copysign (limit, v) : 0.0;
}

/** Where each lane of a block reads and writes: G channel pairs. Lanes without a
    channel read silence and are never written. The link averages the processed
    channels with these weights. */
template <int G, typename Sample>
struct LaneChannels
{
    const Sample* main[2 * G] {};
    const Sample* key[2 * G] {};
    Sample* output[2 * G] {}; // when `direct`: lane l plays on output l
    Lanes linkWeight[G] {};
    int active = 0;           // lanes 0 .. active - 1 carry a processed channel
    bool direct = true;
};

/** One base-rate sample of every lane: the main input and external key, the value
    the dry delay gives back for it, and the input meter's reading. */
template <int G>
struct InputFrame
{
    Lanes main[G] {};
    Lanes key[G] {};
    Lanes dry[G] {};
    double meter = 0.0;
};

template <int G, typename Sample>
QLM_KERNEL InputFrame<G> readInputs (const LaneChannels<G, Sample>& lanes, int s, DSP::CircularBuffer& dryDelay,
                                     bool hasKey, bool measure) noexcept
{
    // Lane by lane into plain values first: the pairs are then formed in registers.
    double main[2 * G] {}, key[2 * G] {}, dry[2 * G] {};
    InputFrame<G> frame;
    for (int l = 0; l < 2 * G; ++l)
    {
        if (lanes.main[l] == nullptr)
            continue;

        main[l] = sanitise ((double) lanes.main[l][s]);
        dry[l] = dryDelay.delay<dryDelayLength> (l, main[l]);
        if (measure)
            frame.meter = std::max (frame.meter, std::fabs (main[l]) * meterScale);

        if (hasKey)
            key[l] = sanitise ((double) lanes.key[l][s]);
    }

    for (int g = 0; g < G; ++g)
    {
        frame.main[g] = Lanes { main[2 * g], main[2 * g + 1] };
        frame.key[g] = Lanes { key[2 * g], key[2 * g + 1] };
        frame.dry[g] = Lanes { dry[2 * g], dry[2 * g + 1] };
    }
    return frame;
}

/** The input gain into the amplifier's level, interpolated to F phases. An external
    key always enters its history, so that switching the key on finds it filled;
    without one the key copies hear the main channels. */
template <int F, bool Key, typename V, int G>
QLM_KERNEL void oversampleInputs (DSP::Oversampler& oversampler, const InputFrame<G>& in, double gain, bool hasKey,
                                  Lanes (&main)[G][F], Lanes (&key)[G][F]) noexcept
{
    constexpr int keyGroups = DSP::Oversampler::maxOutputGroups; // the key pairs follow the main ones
    for (int g = 0; g < G; ++g)
    {
        oversampler.interpolate<F, V> (g, in.main[g] * gain * inputScale, main[g]);

        if (hasKey)
        {
            if constexpr (Key)
                oversampler.interpolate<F, V> (keyGroups + g, in.key[g] * gain * inputScale, key[g]);
            else
                oversampler.pushInput (keyGroups + g, in.key[g] * gain * inputScale);
        }
        else if constexpr (Key)
        {
            for (int p = 0; p < F; ++p)
                key[g][p] = main[g][p];
        }
    }
    oversampler.advanceInput();
}
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
