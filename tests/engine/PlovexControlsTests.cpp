/*
 * Compares the control mappings and the two-lane diode with worked figures. Each test holds a
 * small table of inputs and expected results. Rates are converted back to seconds before they are
 * compared, which makes the timing test independent of the sample rate, and inputs outside the
 * knob range appear in several tables to fix the clamping at the ends.
 */
#include "engine/PlovexControls.h"
#include "engine/stages/Detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using namespace QLM::Plovex;

TEST (PlovexControls, RatioPairs)
{
    const struct
    {
        double send, bias;
    } pairs[6] = { { 0.0, -0.0 },
                   { 0.09507818663645744, -0.5454468100270577 },
                   { 0.1664947607974827, -1.9253694504486296 },
                   { 0.21401281327618307, -3.1214397730893166 },
                   { 0.25394575143687975, -5.075087817956145 },
                   { 0.2779415234104246, -5.166592116583296 } };

    for (int k = 0; k < 6; ++k)
    {
        const auto r = ratioNetwork (k);
        EXPECT_NEAR (r.send, pairs[k].send, 1e-15) << "ratio " << k;
        EXPECT_NEAR (r.bias, pairs[k].bias, 1e-14) << "ratio " << k;
    }

    // Indices outside 0 to 5 take the nearest valid ratio.
    EXPECT_EQ (ratioNetwork (-3).send, 0.0);
    EXPECT_EQ (ratioNetwork (9).send, ratioNetwork (5).send);
}

TEST (PlovexControls, TimingNetworkAtTheEnds)
{
    EXPECT_NEAR (attackResistance (0.0), 100000.0, 1e-9);
    EXPECT_NEAR (attackResistance (1.0), 2629.02, 0.005);
    EXPECT_NEAR (releaseResistance (0.0), 5000000.0, 1e-6);
    EXPECT_NEAR (releaseResistance (1.0), 429616.09, 0.005);

    // Time constants with the 220 nF timing capacitor, in seconds.
    const struct
    {
        double knob, attackSeconds, releaseSeconds;
    } ends[] = { { 0.0, 0.022, 1.1 }, { 1.0, 0.000578, 0.0945 } };

    for (const double rate : { 176400.0, 192000.0 })
        for (const auto& e : ends)
        {
            const auto t = timeConstants (e.knob, e.knob, false, rate);
            // Inverts rate = 1 - exp(-1 / (tau * fs)) to recover tau. At knob 0 the expected
            // attack is 100000 ohms times 220 nF, or 0.022 s.
            const double attackTau = -1.0 / (rate * std::log (1.0 - t.attackRate));
            const double releaseTau = -1.0 / (rate * std::log (1.0 - t.releaseRate));
            // The tolerance is a thousandth of the expected value, since the listed times at knob
            // 1 are rounded: 2629.02 ohms times 220 nF is 0.00057838 s against 0.000578.
            EXPECT_NEAR (attackTau, e.attackSeconds, e.attackSeconds * 1e-3) << e.knob;
            EXPECT_NEAR (releaseTau, e.releaseSeconds, e.releaseSeconds * 1e-3) << e.knob;
            // Attack 0 and release 1 mean the unused voltage takes no charge and is emptied in one
            // step.
            EXPECT_EQ (t.autoAttackRate, 0.0);
            EXPECT_EQ (t.autoReleaseRate, 1.0);
        }

    // Auto-fast: a 1 uF capacitor on the same attack resistance, released by 2.2 M.
    const double rate = 176400.0;
    const auto t = timeConstants (0.0, 0.5, true, rate);
    EXPECT_NEAR (-1.0 / (rate * std::log (1.0 - t.autoAttackRate)), 0.1, 1e-9);
    EXPECT_NEAR (-1.0 / (rate * std::log (1.0 - t.autoReleaseRate)), 2.2, 1e-9);
}

TEST (PlovexControls, GainTaper)
{
    // The figures lie on two lines in decibels that meet at 1/9: -144 + 864 v below it and 54 (v -
    // 1) above. So 0.0001 gives -143.9136 and 0.555 gives -24.03. Above 1 the gain stays at 0 dB.
    const struct
    {
        double value, decibels;
    } examples[] = { { 0.5, -27.0 }, { 0.555, -24.03 }, { 0.75, -13.5 }, { 1.0, 0.0 }, { 1.5, 0.0 },
                     { -0.2, -144.0 }, { 0.0001, -143.9136 }, { 1.0 / 9.0, -48.0 } };

    for (const auto& e : examples)
        EXPECT_NEAR (20.0 * std::log10 (gainTaper (e.value)), e.decibels, 1e-9) << e.value;

    // A negative value gives -144 dB, a small but nonzero gain, so the mute at exactly 0 needs its
    // own check.
    EXPECT_EQ (gainTaper (0.0), 0.0); // exactly 0 mutes
    // Compared exactly, so the argument must be the float: 0.555 as a double is a slightly
    // different number.
    EXPECT_EQ (gainTaper (0.555f), 0.06287818820782809); // the float knob value of the default
}

TEST (PlovexControls, CutoffTaper)
{
    // The last two rows lie outside the knob range and must give the same cutoff as its ends.
    const struct
    {
        double value, hertz;
    } examples[] = { { 0.0, 7.5 }, { 0.25, 60.0 }, { 0.5, 125.0 }, { 1.0, 1000.0 }, { -1.0, 7.5 }, { 2.0, 1000.0 } };

    for (const auto& e : examples)
        EXPECT_NEAR (cutoffTaper (e.value), e.hertz, 1e-12) << e.value;
}

TEST (PlovexControls, DiodeFigures)
{
    // The width of the knee: the curve is u * u / (2w) from 0 to w, and the straight part beyond
    // it is u - w / 2. That gives w / 8 at w / 2 and 1.5 w at 2w.
    const double w = std::log (3.0);
    const struct
    {
        double u, expected;
    } cases[] = { { 0.0, 0.0 },          { w, w / 2 },   { 2 * w, 1.5 * w },         { -1.0, 0.0 },
                  { w / 2, w / 8 },      { 10.0, 10.0 - w / 2 }, { 1.0, 1.0 / (2 * w) }, { -w / 2, 0.0 },
                  { -10.0, 0.0 },        { 1e-3, 1e-6 / (2 * w) } };
    constexpr size_t n = std::size (cases);

    // Every case in each lane beside every other case in the other, so that both
    // lanes see inputs of both signs and on both sides of each join, next to a
    // partner in another region: a lane mix-up or a shared branch shows.
    for (size_t shift = 0; shift < n; ++shift)
        for (size_t i = 0; i < n; ++i)
        {
            const auto& first = cases[i];
            // The shift rotates the partner through the list; shift 0 puts the same case in both
            // lanes.
            const auto& second = cases[(i + shift) % n];
            const auto d = diode (QLM::DSP::Lanes { first.u, second.u });
            EXPECT_NEAR (d[0], first.expected, 1e-15) << first.u << " beside " << second.u;
            EXPECT_NEAR (d[1], second.expected, 1e-15) << second.u << " beside " << first.u;
        }

    // Continuous in value and slope at both joins.
    for (const double join : { 0.0, w })
    {
        const double e = 1e-7;
        const auto below = diode (QLM::DSP::broadcast (join - e)), at = diode (QLM::DSP::broadcast (join)),
                   above = diode (QLM::DSP::broadcast (join + e));
        EXPECT_NEAR (below[0], at[0], 2e-7);
        // Compares the slope just above the join with the slope just below. They differ by the
        // curvature times the small step, far below 1e-6, unless the join has a kink.
        EXPECT_NEAR ((above[0] - at[0]) / e, (at[0] - below[0]) / e, 1e-6);
    }
}
