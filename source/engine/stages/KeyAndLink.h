#pragma once

#include "../../dsp/Crossfade.h"
#include "../../dsp/LaneTypes.h"

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
using DSP::Lanes;

/** Link: the mean of all processed channels' detector signals, in every lane, summed
    in channel order. For one pair, l + r and r + l: the value of (0 + l) + r with one
    addition less in the feedback loop. */
template <int G>
QLM_KERNEL Lanes linkMean (const Lanes (&detected)[G], const Lanes (&weight)[G]) noexcept
{
    if constexpr (G == 1)
    {
        const Lanes weighted = detected[0] * weight[0];
        return weighted + DSP::swapLanes (weighted);
    }
    else
    {
        double mean = 0.0;
        for (int g = 0; g < G; ++g)
        {
            const Lanes weighted = detected[g] * weight[g];
            mean = mean + weighted[0];
            mean = mean + weighted[1];
        }
        return DSP::broadcast (mean);
    }
}

/** Link: how far each channel's detector hears the mean of all instead of its own
    signal. `Full`: the link is settled at exactly 1. */
template <bool Full>
QLM_KERNEL Lanes linked (Lanes own, Lanes mean, double amount) noexcept
{
    return DSP::crossfade<Full> (own, mean, amount);
}

/** Key and link: what each channel's detector hears in one sample, per pair and
    phase: its own amplifier, or as far as the external key is on, the key copy's
    amplifier (`fullKey`: settled at exactly 1); and per phase the link's mean of
    them all. */
template <bool Key, int F, int G>
QLM_KERNEL void keyAndLink (const Lanes (&main)[G][F], const Lanes (&key)[G][F], double keyAmount, bool fullKey,
                            const Lanes (&linkWeight)[G], Lanes (&detected)[G][F], Lanes (&mean)[F]) noexcept
{
    for (int p = 0; p < F; ++p)
    {
        Lanes phase[G];
        for (int g = 0; g < G; ++g)
        {
            if constexpr (Key)
                detected[g][p] = fullKey ? DSP::crossfade<true> (main[g][p], key[g][p], keyAmount)
                                         : DSP::crossfade (main[g][p], key[g][p], keyAmount);
            else
                detected[g][p] = main[g][p];
            phase[g] = detected[g][p];
        }
        mean[p] = linkMean<G> (phase, linkWeight);
    }
}
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
