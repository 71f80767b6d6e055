#pragma once

#include "../../dsp/Crossfade.h"
#include "../../dsp/LaneTypes.h"

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
using DSP::Lanes;

/** One sample of a channel pair after the mix: the mixed signal the output meter
    reads, and what leaves the plug-in. */
struct Mixed
{
    Lanes mixed;
    Lanes out;
};

/** Mix and power: the wet signal against the 32-sample dry delay, then the in-line
    power switch crossfading to dry. */
QLM_KERNEL Mixed mixWithDry (Lanes wet, Lanes dry, double wetAmount, double powerAmount) noexcept
{
    const Lanes mixed = DSP::crossfade (dry, wet, wetAmount);
    return { mixed, DSP::crossfade (dry, mixed, powerAmount) };
}
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
