/*
 * Computes filter sections in closed form from the sine and cosine of the corner's angle, and
 * evaluates their response. The a terms are those of the denominator 1 + a1 z^-1 + a2 z^-2, so a
 * filter loop has to subtract them.
 */
#include "FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace QLM::DSP
{
namespace
{
constexpr double pi = 3.141592653589793;

struct Angle
{
    double s, c;
};

Angle angleOf (double frequency, double designRate) noexcept
{
    const double w = 2.0 * pi * clampToNyquist (frequency, designRate) / designRate;
    return { std::sin (w), std::cos (w) };
}
} // namespace

double clampToNyquist (double frequency, double designRate) noexcept
{
    // Limits only from above: at a rate of 48000 the highest frequency is 23880.
    return std::min (frequency, 0.995 * designRate / 2.0);
}

FilterCoefficients firstOrderHighPass (double frequency, double designRate) noexcept
{
    // Uses tan(w/2) = s / (1 + c), multiplied through by 1 + c. At a quarter of the rate s = 1 and
    // c = 0, giving b0 = 0.5, b1 = -0.5 and a1 = 0.
    const auto [s, c] = angleOf (frequency, designRate);
    const double d = 1.0 + s + c;

    FilterCoefficients f;
    f.b0 = (1.0 + c) / d;
    f.b1 = (-1.0 - c) / d;
    f.a1 = (s - 1.0 - c) / d;
    f.b2 = 0.0;
    f.a2 = 0.0;
    return f;
}

FilterCoefficients secondOrderLowPass (double frequency, double q, double designRate) noexcept
{
    const auto [s, c] = angleOf (frequency, designRate);
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha;

    FilterCoefficients f;
    f.b0 = (1.0 - c) / 2.0 / a0;
    f.b1 = (1.0 - c) / a0;
    f.a1 = -2.0 * c / a0;
    f.b2 = (1.0 - c) / 2.0 / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

FilterCoefficients shelfAndLowPass (double shelfFrequency, double shelfGain, double lowPassFrequency,
                                    double designRate) noexcept
{
    const auto [s1, c1] = angleOf (shelfFrequency, designRate);
    const double d1 = s1 + c1 + 1.0;
    // At 0 Hz the shelf gives (p0 + p1) / (1 + q1) = shelfGain, and at Nyquist (p0 - p1) / (1 -
    // q1) = 1.
    const double p0 = (shelfGain * s1 + c1 + 1.0) / d1;
    const double p1 = (shelfGain * s1 - c1 - 1.0) / d1;
    const double q1 = (s1 - c1 - 1.0) / d1;

    const auto [s2, c2] = angleOf (lowPassFrequency, designRate);
    const double d2 = s2 + 1.0 + c2;
    const double g = s2 / d2;
    const double q2 = (s2 - 1.0 - c2) / d2;

    FilterCoefficients f;
    f.b0 = p0 * g;
    f.b1 = p0 * g + p1 * g;
    f.a1 = q1 + q2;
    f.b2 = p1 * g;
    f.a2 = q1 * q2;
    return f;
}

double magnitudeAt (const FilterCoefficients& c, double frequency, double runRate) noexcept
{
    // `runRate` may differ from the design rate, which shifts the response in proportion;
    // `frequency` is not clamped here.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequency / runRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs ((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}
} // namespace QLM::DSP
