#pragma once

#include "../../dsp/FilterDesign.h"
#include "../../dsp/LaneTypes.h"
#include "Levels.h"

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
using DSP::Lanes;

/** The output transformer of one channel pair: its high-pass state and its core's
    flux, kept in -1 .. 1. */
struct OutputState
{
    Lanes filter {};
    Lanes flux {};
};

/** What the output stage needs besides its state: the transformer's high-pass, run once
    per base-rate sample, and the core's charge and leak. */
struct OutputStageSettings
{
    DSP::FilterCoefficients filter;
    double inverseSampleRate = 1.0 / 44100.0;
    double fluxLeak = 0.0;
};

inline constexpr double makeupGain = 31.622776601683793; // +30 dB after the output transformer
inline constexpr double fluxRate = 7.074333206504065;    // the transformer core's charge rate

/** Output stage: the decimated signal back from the amplifier's level, through the
    output transformer, a high-pass whose drive is reduced as its core's flux
    saturates (flux^8 law), then the make-up and output gains. */
QLM_KERNEL Lanes outputStage (Lanes decimated, const OutputStageSettings& settings, OutputState& state,
                              double outputGain) noexcept
{
    const Lanes y = decimated / inputScale;
    const Lanes q = state.flux;
    const Lanes q2 = q * q;
    const Lanes q4 = q2 * q2;
    const Lanes v = (1.0 - q4 * q4) * y;
    const auto& out = settings.filter;
    const Lanes h = out.b0 * v + state.filter;
    state.filter = out.b1 * v - out.a1 * h;
    state.flux = DSP::laneMin (DSP::laneMax (q + h * settings.inverseSampleRate * fluxRate - settings.fluxLeak * q,
                                             DSP::broadcast (-1.0)),
                               DSP::broadcast (1.0));
    return h * makeupGain * outputGain;
}
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
