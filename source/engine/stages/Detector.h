#pragma once

#include "../../dsp/LaneTypes.h"
#include "KeyAndLink.h"

#include <type_traits>

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
using DSP::Lanes;

/** The smoothed controls the detector reads, for one sample. */
struct DetectorControls
{
    double link;        // how far each channel's detector hears the mean of all
    double b0, b1, a1;  // sidechain high-pass
    double send, bias;  // ratio network
    double charge, autoCharge, discharge, autoDischarge;
};

// Gains of the detector's two rectifier paths (+18.5 dB, and 19.2 dB inverted so that
// it rectifies the other polarity).
inline constexpr double GPOS = 8.413951416451951;
inline constexpr double GNEG = -9.120108393559097;

/** The detector's soft rectifier, for a double or any lane type: 0 below 0, a
    quadratic knee of width ln 3, then linear with slope 1 (continuous in value and
    slope). */
template <typename V>
QLM_KERNEL V diode (V u) noexcept
{
    constexpr double w = 1.0986122886681098; // ln 3
    constexpr double halfW = 0.5 * w;
    constexpr double inverseTwoW = 1.0 / (2.0 * w);

    const V shifted = u - halfW;
    const V knee = (shifted + halfW) * (shifted + halfW) * inverseTwoW;
    const V upper = shifted < halfW ? knee : shifted;
    return shifted < -halfW ? V {} : upper;
}

/** Both rectifier paths, biased and held back by the present control voltage, summed
    into the drive that charges it. In a Quad the two paths run side by side, and each
    half ends with their sum. */
template <typename V>
QLM_KERNEL V rectify (Lanes v, double bias, V present) noexcept
{
    if constexpr (DSP::pairsIn<V> == 1)
    {
        return diode (v * GPOS + bias - present) + diode (v * GNEG + bias - present);
    }
    else
    {
        const V paths = diode (DSP::join (v, v) * V { GPOS, GPOS, GNEG, GNEG } + bias - present);
        return paths + DSP::swapPairs (paths);
    }
}

/** Detector: the key (linked toward the mean of all channels as far as the link is
    on) through the sidechain high-pass, scaled by the ratio network into two biased
    rectifiers of opposite polarity that charge the control voltage through the attack
    resistance; it leaks away through the release resistance. Auto Fast adds a second
    voltage with its own, slower network.

    V holds the control voltages: a Quad keeps them once per rectifier path (both
    halves always hold the same pair), so that no step of the feedback loop moves them
    between registers. Without `Auto` the second voltage is known to stay at exactly 0
    (it is 0, charges at rate 0 and leaks at rate 1) and its arithmetic is skipped; with
    `FullLink` the link is settled at exactly 1. */
template <bool Auto, bool FullLink, typename V>
QLM_KERNEL void detect (Lanes own, Lanes mean, const DetectorControls& d, Lanes& highPass, V& voltage,
                        V& autoVoltage) noexcept
{
    const Lanes key = linked<FullLink> (own, mean, d.link);
    const Lanes a = d.b0 * key + highPass;
    highPass = d.b1 * key - d.a1 * a;

    const Lanes v = a * d.send;
    const V present = Auto ? voltage + autoVoltage : voltage;
    const V drive = rectify (v, d.bias, present);
    const V next = voltage + d.charge * drive - d.discharge * voltage;
    if constexpr (Auto)
        autoVoltage = autoVoltage + d.autoCharge * drive - d.autoDischarge * autoVoltage;
    voltage = next;
}

/** Calls body (withAuto, withFullLink) with the block's two detector shortcuts as
    compile-time flags, so that each combination is a loop of its own. */
template <typename Body>
QLM_KERNEL void withDetectorShortcuts (bool autoVoltageIdle, bool fullLink, Body&& body)
{
    using Yes = std::true_type;
    using No = std::false_type;
    if (autoVoltageIdle)
        fullLink ? body (No {}, Yes {}) : body (No {}, No {});
    else
        fullLink ? body (Yes {}, Yes {}) : body (Yes {}, No {});
}
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
