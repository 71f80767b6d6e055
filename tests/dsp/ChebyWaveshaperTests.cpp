/*
 * Checks a polynomial waveshaper built from wanted harmonic amplitudes, and the limits derived
 * from its coefficients. Where limits are checked, chebyWaveshaper first fills c and chebyLimits
 * then works on those coefficients alone. Fixed figures, the cosine identity and small polynomials
 * that can be worked out by hand serve as references.
 */
#include "dsp/ChebyWaveshaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QLM::DSP;

namespace
{
constexpr double HARMONICS[8] = { 0, 7.943282347242816, 0.01548816618912481, -0.006237348354824191,
                                  0.0002089296130854041, -0.0012589254117941675, 0.0001757923613958693,
                                  -0.0010839269140212038 };

// Horner's rule from the highest power down, so c needs order + 1 entries. With c = { -1, 0, 2 }
// and x = 0.5, y goes 2, 1, -0.5, which is 2x^2 - 1.
double evaluate (const double* c, int order, double x)
{
    double y = 0.0;
    for (int i = order; i >= 0; --i)
        y = y * x + c[i];
    return y;
}
} // namespace

TEST (ChebyWaveshaper, EngineCoefficientsAndLimits)
{
    double c[8];
    chebyWaveshaper (7, c, HARMONICS, 8.7);

    // The last value by hand: T7 starts with 64x^7, so c[7] = 64 * -0.0010839 / 8.7^7 =
    // -1.8388e-08.
    const double expected[8] = { -0.01545502894, 0.915320374, 0.0004289755315, -9.183070141e-05,
                                 -1.181117939e-06, 2.031556132e-06, 1.29728221e-08, -1.838845349e-08 };
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (c[i], expected[i], 1e-9) << "coefficient " << i;

    double low = 1.0, high = -1.0;
    chebyLimits (7, c, &low, &high);
    EXPECT_NEAR (low, -14.653153650836497, 1e-9);
    EXPECT_NEAR (high, 14.901473254219919, 1e-9);

    // The clipping levels at the limits.
    EXPECT_NEAR (evaluate (c, 7, low), -11.677957530224662, 1e-9);
    EXPECT_NEAR (evaluate (c, 7, high), 11.991874338292792, 1e-9);
}

TEST (ChebyWaveshaper, SineOfDesignAmplitudeGivesTheHarmonics)
{
    double c[8];
    chebyWaveshaper (7, c, HARMONICS, 8.7);

    // Slightly more than a full turn, so the input covers the whole range from -8.7 to 8.7. The
    // sum below holds because T_k(cos(theta)) = cos(k * theta).
    for (double theta = -3.2; theta <= 3.2; theta += 0.01)
    {
        double expected = 0.0;
        for (int k = 0; k < 8; ++k)
            expected += HARMONICS[k] * std::cos (k * theta);
        ASSERT_NEAR (evaluate (c, 7, 8.7 * std::cos (theta)), expected, 1e-12) << "theta " << theta;
    }
}

TEST (ChebyWaveshaper, SmallCases)
{
    struct Case
    {
        int order;
        std::vector<double> harmonics, coefficients;
        double low, high;
    };
    const Case cases[] = {
        { 1, { 0, 1 }, { 0, 1 }, 0.0, 0.0 },             // derivative constant: no limits
        { 3, { 0, 0, 0, 1 }, { 0, -3, 0, 4 }, -0.5, 0.5 }, // T3 = 4x^3 - 3x
        { 2, { 0, 0, 1 }, { -1, 0, 2 }, 0.0, 0.0 },       // only one zero of the derivative, at 0
    };

    for (const auto& k : cases)
    {
        std::vector<double> c (k.coefficients.size(), 99.0);
        chebyWaveshaper (k.order, c.data(), k.harmonics.data(), 1.0);
        for (size_t i = 0; i < c.size(); ++i)
            EXPECT_NEAR (c[i], k.coefficients[i], 1e-15) << "order " << k.order << " coefficient " << i;

        // Neither start value is an expected result, so a 0 can only have been written by
        // chebyLimits.
        double low = 7.0, high = 7.0;
        chebyLimits (k.order, c.data(), &low, &high);
        EXPECT_NEAR (low, k.low, 1e-12) << "order " << k.order;
        EXPECT_NEAR (high, k.high, 1e-12) << "order " << k.order;
    }

    double untouched = 5.0;
    const double one = 1.0;
    chebyWaveshaper (0, &untouched, &one, 1.0);
    EXPECT_EQ (untouched, 5.0);
}
