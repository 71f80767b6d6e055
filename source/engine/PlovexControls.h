#pragma once

#include "../dsp/Lanes.h"
#include "../dsp/WideVectors.h"

namespace QLM::Plovex
{
/** Linear gain of the input and output gain knobs (0 mutes; 1 is 0 dB). */
double gainTaper (double value) noexcept;

/** Sidechain high-pass corner in hertz for the knob value (7.5 Hz .. 1 kHz). */
double cutoffTaper (double value) noexcept;

/** The detector's ratio network for ratio choice k (0 = "1:1" .. 5 = "All"). */
struct RatioNetwork
{
    double send; // fraction of the detector signal fed to the rectifiers
    double bias; // rectifier bias
};

RatioNetwork ratioNetwork (int k) noexcept;

/** Charge and discharge resistances of the timing network (ohms). */
double attackResistance (double attack) noexcept;
double releaseResistance (double release) noexcept;

/** Per-sample charge and discharge coefficients of both control voltages at the
    oversampled rate. Without auto-fast the second voltage is held at zero. */
struct TimeConstants
{
    double attackRate, autoAttackRate, releaseRate, autoReleaseRate;
};

TimeConstants timeConstants (double attack, double release, bool autoFast, double oversampledRate) noexcept;

/** The detector's soft rectifier, for two channels at once: 0 below 0, a quadratic
    knee of width ln 3, then linear with slope 1 (continuous in value and slope). */
inline DSP::Lanes diode (DSP::Lanes u) noexcept
{
    constexpr double w = 1.0986122886681098; // ln 3
    constexpr double halfW = 0.5 * w;
    constexpr double inverseTwoW = 1.0 / (2.0 * w);

    const DSP::Lanes shifted = u - halfW;
    const DSP::Lanes knee = (shifted + halfW) * (shifted + halfW) * inverseTwoW;
    const DSP::Lanes upper = DSP::select (shifted < halfW, knee, shifted);
    return DSP::select (shifted < -halfW, DSP::Lanes {}, upper);
}
#if QLM_HAS_WIDE_VECTORS
/** diode() for two channel pairs at once (the detector's two rectifier paths). */
QLM_WIDE DSP::Quad diode (DSP::Quad u) noexcept
{
    constexpr double w = 1.0986122886681098; // ln 3
    constexpr double halfW = 0.5 * w;
    constexpr double inverseTwoW = 1.0 / (2.0 * w);

    const DSP::Quad shifted = u - halfW;
    const DSP::Quad knee = (shifted + halfW) * (shifted + halfW) * inverseTwoW;
    const DSP::Quad upper = shifted < halfW ? knee : shifted;
    return shifted < -halfW ? DSP::Quad {} : upper;
}
#endif
} // namespace QLM::Plovex
