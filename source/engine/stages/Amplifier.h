#pragma once

#include "../../dsp/FilterDesign.h"
#include "../../dsp/LaneTypes.h"
#include "../PlovexFetAmpTable.h"

#include <algorithm>

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
using DSP::Lanes;

/** The FET amplifier's gain with no control voltage (+18.6 dB). */
inline constexpr double idleGain = 8.511380382;

/** The amplifier filter's state for one channel pair (transposed direct form II). */
struct AmplifierState
{
    Lanes z1 {};
    Lanes z2 {};
};

/** The FET's gain for a channel pair, from the control voltages the previous sample
    left. Without Auto Fast (`autoIdle`) the second voltage is exactly 0 and stays out
    of the sum. */
template <typename V>
QLM_KERNEL Lanes fetGainFor (V voltage, V autoVoltage, bool autoIdle) noexcept
{
    return fetGain (autoIdle ? DSP::pairOf (voltage, 0) : DSP::pairOf (voltage + autoVoltage, 0));
}

/** The deepest gain so far, with the processed lanes of a pair whose first lane is
    `firstLane`. Dividing by the positive idle gain keeps the order of finite gains, so
    the gain-reduction meter divides once, the smallest gain. */
QLM_KERNEL double deepestGain (double deepest, Lanes gain, int firstLane, int activeLanes) noexcept
{
    for (int lane = 0; lane < 2; ++lane)
        if (firstLane + lane < activeLanes)
            deepest = std::min (deepest, DSP::lane (gain, lane));
    return deepest;
}

/** Amplifier: the FET's gain on a pair's F oversampled values, then the amplifier's
    low shelf and its 29.5 kHz low-pass (one transposed direct form II section). The
    key copies run through an amplifier of their own with the main channels' gain. */
template <int F>
QLM_KERNEL void amplify (Lanes (&x)[F], Lanes gain, const DSP::FilterCoefficients& amp, AmplifierState& state) noexcept
{
    Lanes z1 = state.z1, z2 = state.z2;
    for (int p = 0; p < F; ++p)
    {
        const Lanes in = x[p] * gain;
        const Lanes a = amp.b0 * in + z1;
        z1 = amp.b1 * in - amp.a1 * a + z2;
        z2 = amp.b2 * in - amp.a2 * a;
        x[p] = a;
    }
    state.z1 = z1;
    state.z2 = z2;
}
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
