#include "dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // The low-pass corner: -3 dB, to which the shelf, almost flat up there, adds 0.0002 dB.
    EXPECT_NEAR (magnitudeAt (c, 29500.0, rate), halfPower, 1e-4);
    EXPECT_LT (magnitudeAt (c, rate / 2, rate), 1e-9);                          // its zero at Nyquist

    // At a base rate of 48 kHz without oversampling the 29.5 kHz corner clamps to 23.88 kHz.
    const auto clamped = shelfAndLowPass (623.1, 1.083, 29500.0, 48000.0);
    const auto atLimit = shelfAndLowPass (623.1, 1.083, 0.995 * 24000.0, 48000.0);
    EXPECT_EQ (clamped.b0, atLimit.b0);
}

TEST (FilterDesign, NeedleLowPassHasNoOvershoot)
{
    // Q below 0.5: the needle settles on a step without swinging past it, and no
    // frequency comes through louder than a steady level. The bounds leave room
    // only for rounding in a recursion whose poles lie this close to 1.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto c = secondOrderLowPass (2.0, 0.45, rate);
        EXPECT_NEAR (c.b0 + c.b1 + c.b2, 1.0 + c.a1 + c.a2, 1e-15) << rate;
        EXPECT_NEAR (magnitudeAt (c, 0.0, rate), 1.0, 1e-7) << rate;
        EXPECT_NEAR (magnitudeAt (c, 2.0, rate), 0.45, 1e-7) << "at its corner the gain is Q; " << rate;

        double loudest = 0.0;
        for (double f = 0.01; f < rate / 2; f *= 1.01)
            loudest = std::max (loudest, magnitudeAt (c, f, rate));
        EXPECT_LT (loudest, 1.0 + 1e-7) << rate;

        // Two seconds of a unit step: some sixteen time constants of the slower pole.
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0, highest = 0.0;
        bool falls = false;
        for (int n = 0; n < (int) (2.0 * rate); ++n)
        {
            const double y = c.b0 + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            falls = falls || y < y1 - 1e-12;
            highest = std::max (highest, y);
            x2 = x1;
            x1 = 1.0;
            y2 = y1;
            y1 = y;
        }
        EXPECT_FALSE (falls) << "the step response only rises; " << rate;
        EXPECT_NEAR (y1, 1.0, 1e-6) << "settled; " << rate;
        EXPECT_LT (highest, 1.0 + 1e-7) << rate;
    }
}
