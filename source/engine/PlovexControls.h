#pragma once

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
} // namespace QLM::Plovex
