#include "dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QLM::DSP;

namespace
{
const double halfPower = 1.0 / std::sqrt (2.0);
}

TEST (FilterDesign, HighPassCornerIsMinusThreeDecibels)
{
    for (const double rate : { 44100.0, 96000.0, 176400.0 })
        for (const double f : { 7.5, 60.0, 125.0, 1000.0, 11.35 })
        {
            const auto c = firstOrderHighPass (f, rate);
            EXPECT_NEAR (magnitudeAt (c, f, rate), halfPower, 1e-9) << f << " Hz at " << rate;
            EXPECT_NEAR (magnitudeAt (c, rate / 2, rate), 1.0, 1e-9);
            EXPECT_EQ (c.b1, -c.b0); // no DC at all
        }
}

TEST (FilterDesign, FrequenciesAreClampedBelowNyquist)
{
    const double rate = 44100.0;
    EXPECT_EQ (clampToNyquist (30000.0, rate), 0.995 * rate / 2);
    const auto clamped = firstOrderHighPass (30000.0, rate);
    const auto atLimit = firstOrderHighPass (0.995 * rate / 2, rate);
    EXPECT_EQ (clamped.b0, atLimit.b0);
    EXPECT_EQ (clamped.a1, atLimit.a1);
    EXPECT_LT (std::fabs (clamped.a1), 1.0); // still stable
}

TEST (FilterDesign, AmplifierShelfAndLowPass)
{
    const double rate = 176400.0;
    const auto c = shelfAndLowPass (623.1, 1.083, 29500.0, rate);
    EXPECT_NEAR (magnitudeAt (c, 1.0, rate), 1.083, 1e-5);  // shelf gain at low frequencies
    EXPECT_NEAR (magnitudeAt (c, 29500.0, rate), 1.0 / std::sqrt (2.0), 0.002); // low-pass corner, shelf at 1
    EXPECT_LT (magnitudeAt (c, rate / 2, rate), 1e-9);                          // its zero at Nyquist

    // At a base rate of 48 kHz without oversampling the 29.5 kHz corner clamps to 23.88 kHz.
    const auto clamped = shelfAndLowPass (623.1, 1.083, 29500.0, 48000.0);
    const auto atLimit = shelfAndLowPass (623.1, 1.083, 0.995 * 24000.0, 48000.0);
    EXPECT_EQ (clamped.b0, atLimit.b0);
}

TEST (FilterDesign, NeedleLowPassHasNoOvershoot)
{
    const double rate = 48000.0;
    const auto c = secondOrderLowPass (2.0, 0.45, rate);
    EXPECT_NEAR (magnitudeAt (c, 0.0, rate), 1.0, 1e-8);
    EXPECT_LT (magnitudeAt (c, 1.0, rate), 1.0); // Q below 0.5: no resonance anywhere
    EXPECT_NEAR (c.b0 + c.b1 + c.b2, 1.0 + c.a1 + c.a2, 1e-15);
}
