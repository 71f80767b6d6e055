#include "Oversampler.h"

#include <cmath>

namespace QLM::DSP
{
namespace
{
constexpr double pi = 3.141592653589793;

/** Chebyshev polynomial of degree n, valid on the whole real line. */
double chebyshev (int n, double x)
{
    return std::fabs (x) <= 1.0 ? std::cos (n * std::acos (x)) : std::cosh (n * std::acosh (x));
}
} // namespace

int oversamplingFactor (double sampleRate) noexcept
{
    if (sampleRate < 50000.0)
        return 4;

    return sampleRate < 100000.0 ? 2 : 1;
}

void Oversampler::design (int newFactor)
{
    factor = newFactor == 4 || newFactor == 2 ? newFactor : 1;
    order = 32 * factor;
    outputLength = order + 1;

    const int n = order;
    const double cutoff = factor > 1 ? 2.9845130209103035 / factor : pi; // 0.95 pi / f

    // Dolph-Chebyshev window, normalised to 1 at the centre tap.
    const double x0 = std::cosh (std::acosh (rippleRatio) * (1.0 / n));
    double chebyshevTerms[maxOrder / 2 + 1] {};
    double centreSum = 0.0;

    for (int i = 1; i <= n / 2; ++i)
    {
        chebyshevTerms[i] = chebyshev (n, x0 * std::cos (i * pi / (n + 1)));
        centreSum += chebyshevTerms[i];
    }

    double sinc[maxOrder + 1] {};

    for (int k = 0; k <= maxOrder; ++k)
    {
        window[k] = 0.0;
        decimatorCoefficients[k] = 0.0;
    }

    for (int k = 0; k <= n; ++k)
    {
        double sum = 0.0;
        for (int i = 1; i <= n / 2; ++i)
            sum += chebyshevTerms[i] * std::cos (i * 2.0 * pi * (k - n / 2) / (n + 1));

        window[k] = (1.0 + 0.0005023772863019159 * sum) / (1.0 + 0.0005023772863019159 * centreSum);

        // At 1x the cut-off is pi and the sinc's zeros fall on every tap but the
        // centre: they are set exactly, where sin (k pi) would leave rounding residue
        // below 1e-16. The filters are then a pure delay, which the sums skip.
        const double theta = cutoff * (k - n / 2);
        if (factor == 1)
            sinc[k] = k == n / 2 ? 1.0 : 0.0;
        else
            sinc[k] = std::fabs (theta) <= 2.220446049250313e-16 ? 1.0 : std::sin (theta) / theta;
    }

    for (int p = 0; p < maxFactor; ++p)
    {
        for (int j = 0; j < taps; ++j)
        {
            const int k = j * factor + p;
            upsamplerCoefficients[p][j] = (p < factor && k <= n) ? sinc[k] * (factor * cutoff / pi) * window[k] : 0.0;
        }
    }

    for (int k = 0; k <= n; ++k)
        decimatorCoefficients[k] = sinc[k] * window[k] * (cutoff / pi);

    // Folded forms for the sums (the filters are symmetric to the last bit).
    for (int j = 0; j < 16; ++j)
    {
        phase0Pairs[j] = broadcast (upsamplerCoefficients[0][j]);
        middlePairs[j] = broadcast (factor >= 2 ? upsamplerCoefficients[factor / 2][j] : 0.0);
        sidePairsSum[j] = broadcast (factor == 4 ? 0.5 * (upsamplerCoefficients[1][j] + upsamplerCoefficients[1][31 - j]) : 0.0);
        sidePairsDifference[j] = broadcast (factor == 4 ? 0.5 * (upsamplerCoefficients[1][j] - upsamplerCoefficients[1][31 - j]) : 0.0);
    }
    phase0Centre = upsamplerCoefficients[0][16];

    for (int k = 0; k <= maxOrder / 2; ++k)
        decimatorPairs[k] = broadcast (k <= n / 2 ? decimatorCoefficients[k] : 0.0);
}

void Oversampler::clear() noexcept
{
    for (auto& group : inputHistory)
        for (auto& value : group)
            value = Lanes {};

    for (auto& group : outputHistory)
        for (auto& value : group)
            value = Lanes {};

    inputPosition = 0;
    outputPosition = 0;
}
} // namespace QLM::DSP
