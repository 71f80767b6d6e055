/*
 * Checks the choice of oversampling factor, the filters that design computes for it, and the
 * running pair of interpolator and decimator. design and then clear come before the first sample,
 * so that the histories start from silence. For each base sample the tests call interpolate,
 * advanceInput, decimate and advanceOutput in that order; interpolate fills one value per phase
 * and decimate turns them back into one output.
 */
#include "dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace QLM::DSP;

TEST (Oversampler, FactorByRate)
{
    const struct
    {
        double rate;
        int factor;
    } cases[] = { { 44100, 4 }, { 48000, 4 }, { 49999.9, 4 }, { 50000, 2 }, { 88200, 2 }, { 96000, 2 },
                  { 99999.9, 2 }, { 100000, 1 }, { 176400, 1 }, { 192000, 1 } };

    for (const auto& c : cases)
        EXPECT_EQ (oversamplingFactor (c.rate), c.factor) << c.rate;
}

TEST (Oversampler, DesignFigures)
{
    for (const int f : { 1, 2, 4 })
    {
        auto o = std::make_unique<Oversampler>();
        o->design (f);
        const int n = 32 * f;
        ASSERT_EQ (o->order, n);

        double decimatorSum = 0.0;
        // There are n + 1 coefficients, so k = n is included; for f = 4 they run from 0 to 128
        // with the centre at 64.
        for (int k = 0; k <= n; ++k)
        {
            decimatorSum += o->decimatorCoefficients[k];
            EXPECT_EQ (o->decimatorCoefficients[k], o->decimatorCoefficients[n - k]) << "symmetry, f " << f;
        }
        EXPECT_NEAR (decimatorSum, 1.0, 2e-5) << "f " << f;

        // Each phase yields one of the f output values per input sample. Their sums have to be 1
        // one by one, or a constant input would come out with a ripple that repeats every f
        // values.
        for (int p = 0; p < f; ++p)
        {
            double phaseSum = 0.0;
            for (int j = 0; j < Oversampler::taps; ++j)
                phaseSum += o->upsamplerCoefficients[p][j];
            EXPECT_NEAR (phaseSum, 1.0, 2e-4) << "f " << f << " phase " << p;
        }

        EXPECT_NEAR (o->window[n / 2], 1.0, 1e-15);
    }
}

TEST (Oversampler, FourTimesEdgeFigures)
{
    auto o = std::make_unique<Oversampler>();
    o->design (4);
    EXPECT_NEAR (o->decimatorCoefficients[0], -2.8e-5, 0.05e-5);
    EXPECT_NEAR (o->window[0], 0.0096, 0.00005);
    EXPECT_NEAR (o->window[128], 0.0096, 0.00005);
}

TEST (Oversampler, FactorOneIsAPureDelayOfSixteen)
{
    auto o = std::make_unique<Oversampler>();
    o->design (1);

    for (int k = 0; k <= 32; ++k)
    {
        // The single 1 sits in the middle of taps 0 to 32, a delay of 16 in each filter and so 32
        // through both.
        if (k == 16)
        {
            EXPECT_EQ (o->decimatorCoefficients[k], 1.0);
            EXPECT_EQ (o->upsamplerCoefficients[0][k], 1.0);
        }
        else
        {
            EXPECT_EQ (o->decimatorCoefficients[k], 0.0) << k;
            EXPECT_EQ (o->upsamplerCoefficients[0][k], 0.0) << k;
        }
    }
}

TEST (Oversampler, FactorOneDelaysEverySampleUnchanged)
{
    // At 1x both filters are the delay itself: each value comes back bit for bit
    // 32 samples later (a -0 as +0, as the full sums give it).
    auto o = std::make_unique<Oversampler>();
    o->design (1);
    o->clear();

    double pushed[200] {};
    for (int s = 0; s < 200; ++s)
    {
        pushed[s] = s % 7 == 3 ? -0.0 : std::sin (0.37 * s) * std::exp (0.05 * (s % 40));
        Lanes phases[1];
        o->interpolate<1> (0, Lanes { pushed[s], -pushed[s] }, phases);
        o->advanceInput();
        const Lanes y = o->decimate<1> (0, phases);
        o->advanceOutput<1>();

        // Compared bit for bit, so that a negative zero counts as a difference.
        const double out[2] = { y[0], y[1] };
        // Adding +0.0 turns a -0.0 into +0.0 and changes no other value here. Without it the
        // expected bits would differ wherever a negative zero was pushed.
        const double expected = s >= 32 ? pushed[s - 32] + 0.0 : 0.0;
        EXPECT_EQ (std::memcmp (&out[0], &expected, sizeof (double)), 0) << s;
        const double negated = s >= 32 ? -pushed[s - 32] + 0.0 : 0.0;
        EXPECT_EQ (std::memcmp (&out[1], &negated, sizeof (double)), 0) << s;
    }
}

TEST (Oversampler, InterpolatorAndDecimatorDelayByThirtyTwo)
{
    // An impulse through the bare pair (no model between) peaks 32 base samples later.
    for (const int f : { 1, 2, 4 })
    {
        auto o = std::make_unique<Oversampler>();
        o->design (f);
        o->clear();

        int peakAt = -1;
        double peak = 0.0, sum = 0.0;
        for (int s = 0; s < 100; ++s)
        {
            Lanes phases[4];
            const Lanes x = broadcast (s == 0 ? 1.0 : 0.0);
            // The factor is a template argument, so the run-time f has to pick an instance; phases
            // has room for the largest, and a smaller factor uses only its first f entries.
            switch (f)
            {
                case 4: o->interpolate<4> (0, x, phases); break;
                case 2: o->interpolate<2> (0, x, phases); break;
                default: o->interpolate<1> (0, x, phases); break;
            }
            o->advanceInput();

            Lanes y {};
            switch (f)
            {
                case 4: y = o->decimate<4> (0, phases); o->advanceOutput<4>(); break;
                case 2: y = o->decimate<2> (0, phases); o->advanceOutput<2>(); break;
                default: y = o->decimate<1> (0, phases); o->advanceOutput<1>(); break;
            }

            // The sum of an impulse response is the gain at DC. 100 samples are enough: each
            // filter spans about 32 base samples, so the response is over after about 64.
            sum += y[0];
            if (std::fabs (y[0]) > peak)
            {
                peak = std::fabs (y[0]);
                peakAt = s;
            }
        }

        EXPECT_EQ (peakAt, 32) << "f " << f;
        EXPECT_NEAR (sum, 1.0, 3e-4) << "f " << f; // unity gain at DC
    }
}
