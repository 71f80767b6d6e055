#pragma once

namespace QLM::DSP
{
/** One filter section, normalised so that a0 = 1. First-order sections keep
    b2 = a2 = 0. The member order is the order the smoothed control slots use. */
struct FilterCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double b2 = 0.0;
    double a2 = 0.0;
};

/** Every design keeps its frequency a little below Nyquist so that the bilinear
    warping never folds it over: at most 0.995 of half the design rate. */
double clampToNyquist (double frequency, double designRate) noexcept;

/** First-order high-pass with its -3 dB corner at `frequency`. */
FilterCoefficients firstOrderHighPass (double frequency, double designRate) noexcept;

/** Second-order low-pass with quality factor q. */
FilterCoefficients secondOrderLowPass (double frequency, double q, double designRate) noexcept;

/** A first-order low shelf (gain `shelfGain` below `shelfFrequency`, 1 above) in series
    with a first-order low-pass at `lowPassFrequency`, multiplied out into one section. */
FilterCoefficients shelfAndLowPass (double shelfFrequency, double shelfGain, double lowPassFrequency,
                                    double designRate) noexcept;

/** Magnitude of the section's response at `frequency` when run at `runRate`. */
double magnitudeAt (const FilterCoefficients& c, double frequency, double runRate) noexcept;
} // namespace QLM::DSP
