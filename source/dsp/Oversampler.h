#pragma once

#include "Lanes.h"
#include "WideVectors.h"

namespace QLM::DSP
{
/** Oversampling factor for a host rate: 4 below 50 kHz, 2 below 100 kHz, else 1. */
int oversamplingFactor (double sampleRate) noexcept;

/** Polyphase interpolator and decimator built from one linear-phase windowed sinc
    (Dolph-Chebyshev window, 72 dB side lobes, order 32 x factor). Together they
    delay the signal by exactly 32 base-rate samples at every factor.

    Channels travel in pairs (Lanes). Both filters are symmetric, so each sum adds
    the two samples that share a tap before multiplying: half the multiplies of the
    plain dot product, the same result up to summation order. The histories store
    every value twice (like CircularBuffer) so each window is one contiguous run. */
class Oversampler
{
public:
    static constexpr int maxFactor = 4;
    static constexpr int taps = 33;                    // interpolation taps per phase
    static constexpr int maxOrder = 32 * maxFactor;    // decimation taps - 1
    static constexpr int maxInputGroups = 4;           // two main pairs and two key pairs
    static constexpr int maxOutputGroups = 2;
    static constexpr double rippleRatio = 3981.0717055349733; // 72 dB

    /** Designs both filters for `newFactor` (1, 2 or 4); histories are left alone. */
    void design (int newFactor);

    /** Zeroes both histories and rewinds them. */
    void clear() noexcept;

    /** Interpolation, per base-rate sample: store each group's new input, compute the
        phases of the groups that need them, then advance once. */
    void pushInput (int group, Lanes x) noexcept
    {
        inputHistory[group][inputPosition] = x;
        inputHistory[group][inputPosition + taps] = x;
    }

    template <int F>
    void interpolate (int group, Lanes* phases) const noexcept;

#if QLM_HAS_WIDE_VECTORS
    /** interpolate() and decimate() two taps at a time in wide registers, for callers
        compiled for wide vectors: bit-identical results (the same partial sums, each
        built in the same order). */
    template <int F>
    QLM_WIDE void interpolateWide (int group, Lanes* phases) const noexcept;

    template <int F>
    QLM_WIDE Lanes decimateWide (int group, const Lanes* phases) noexcept;
#endif

    void advanceInput() noexcept { inputPosition = inputPosition + 1 == taps ? 0 : inputPosition + 1; }

    /** Decimation, per base-rate sample: the sum over the history as it stood before
        this sample, then this sample's F oversampled values stored in time order.
        Call advanceOutput once after every group has been decimated. */
    template <int F>
    Lanes decimate (int group, const Lanes* phases) noexcept;

    template <int F>
    void advanceOutput() noexcept
    {
        outputPosition += F;
        if (outputPosition >= outputLength)
            outputPosition -= outputLength;
    }

    int factor = 1;
    int order = 32;

    /** The designed filters as a plain polyphase table and tap list (rows from
        `factor` on, and taps beyond `order`, are zero), and the window they use. */
    double upsamplerCoefficients[maxFactor][taps] {};
    double decimatorCoefficients[maxOrder + 1] {};
    double window[maxOrder + 1] {};

private:
    // Folded interpolation coefficients. Phase 0 pairs tap j with tap 32 - j; the
    // middle phase (F / 2) pairs j with 31 - j; for F = 4 phases 1 and 3 mirror each
    // other, so their half sum and half difference use paired samples as well.
    double phase0Pairs[16] {};
    double phase0Centre = 0.0;
    double middlePairs[16] {};
    double sidePairsSum[16] {};
    double sidePairsDifference[16] {};
    double decimatorPairs[maxOrder / 2 + 1] {};

    // The same folded coefficients for the wide kernels, each for two neighbouring
    // taps and both channels of a pair: { c[j], c[j], c[j + 1], c[j + 1] }.
    alignas (32) double phase0Quads[8][4] {};
    alignas (32) double middleQuads[8][4] {};
    alignas (32) double sideSumQuads[8][4] {};
    alignas (32) double sideDifferenceQuads[8][4] {};
    alignas (32) double decimatorQuads[maxOrder / 4][4] {};

    template <int F>
    void storeOutput (Lanes* history, const Lanes* phases) const noexcept;

    int inputPosition = 0;
    int outputPosition = 0;
    int outputLength = 33;

    alignas (16) Lanes inputHistory[maxInputGroups][2 * taps] {};
    alignas (16) Lanes outputHistory[maxOutputGroups][2 * (maxOrder + 1)] {};
};

template <int F>
inline void Oversampler::interpolate (int group, Lanes* phases) const noexcept
{
    // h[m] is the value pushed 32 - m samples ago; h[32] is the newest.
    const Lanes* h = inputHistory[group] + inputPosition + 1;

    if constexpr (F == 1)
    {
        // Every tap but the centre (exactly 1) is exactly 0: the sum below would be
        // +0 + h[16], which adding +0 gives as well (a -0 becomes +0 either way).
        phases[0] = h[16] + 0.0;
        return;
    }

    Lanes a0 {}, a1 {}, a2 {}, a3 {};
    for (int j = 0; j < 16; j += 4)
    {
        a0 += phase0Pairs[j] * (h[32 - j] + h[j]);
        a1 += phase0Pairs[j + 1] * (h[31 - j] + h[j + 1]);
        a2 += phase0Pairs[j + 2] * (h[30 - j] + h[j + 2]);
        a3 += phase0Pairs[j + 3] * (h[29 - j] + h[j + 3]);
    }
    phases[0] = ((a0 + a1) + (a2 + a3)) + phase0Centre * h[16];

    if constexpr (F >= 2)
    {
        Lanes m0 {}, m1 {}, s0 {}, s1 {}, d0 {}, d1 {};
        for (int j = 0; j < 16; j += 2)
        {
            const Lanes sum0 = h[32 - j] + h[1 + j];
            const Lanes sum1 = h[31 - j] + h[2 + j];
            m0 += middlePairs[j] * sum0;
            m1 += middlePairs[j + 1] * sum1;

            if constexpr (F == 4)
            {
                s0 += sidePairsSum[j] * sum0;
                s1 += sidePairsSum[j + 1] * sum1;
                d0 += sidePairsDifference[j] * (h[32 - j] - h[1 + j]);
                d1 += sidePairsDifference[j + 1] * (h[31 - j] - h[2 + j]);
            }
        }

        if constexpr (F == 2)
        {
            phases[1] = m0 + m1;
        }
        else
        {
            const Lanes halfSum = s0 + s1;
            const Lanes halfDifference = d0 + d1;
            phases[1] = halfSum + halfDifference;
            phases[2] = m0 + m1;
            phases[3] = halfSum - halfDifference;
        }
    }
}

template <int F>
inline Lanes Oversampler::decimate (int group, const Lanes* phases) noexcept
{
    constexpr int n = 32 * F;
    Lanes* history = outputHistory[group];

    // w[m], m = 0 .. n: w[n] is the oldest value (n + 1 pushes ago), w[m] for m < n
    // the value pushed n - m pushes ago. With symmetric taps the sum over the history
    // is the plain dot product of the taps with this window.
    const Lanes* w = history + outputPosition + 1;

    if constexpr (F == 1)
    {
        // A pure delay, as in interpolate().
        const Lanes delayed = w[n / 2] + 0.0;
        storeOutput<F> (history, phases);
        return delayed;
    }

    Lanes a0 {}, a1 {}, a2 {}, a3 {};
    for (int m = 0; m < n / 2; m += 4)
    {
        a0 += decimatorPairs[m] * (w[m] + w[n - m]);
        a1 += decimatorPairs[m + 1] * (w[m + 1] + w[n - m - 1]);
        a2 += decimatorPairs[m + 2] * (w[m + 2] + w[n - m - 2]);
        a3 += decimatorPairs[m + 3] * (w[m + 3] + w[n - m - 3]);
    }
    const Lanes sum = ((a0 + a1) + (a2 + a3)) + decimatorPairs[n / 2] * w[n / 2];

    storeOutput<F> (history, phases);
    return sum;
}

template <int F>
inline void Oversampler::storeOutput (Lanes* history, const Lanes* phases) const noexcept
{
    constexpr int n = 32 * F;
    int p = outputPosition;
    for (int q = 0; q < F; ++q)
    {
        history[p] = phases[q];
        history[p + n + 1] = phases[q];
        p = p + 1 == n + 1 ? 0 : p + 1;
    }
}

#if QLM_HAS_WIDE_VECTORS
template <int F>
QLM_WIDE void Oversampler::interpolateWide (int group, Lanes* phases) const noexcept
{
    if constexpr (F == 1)
    {
        interpolate<1> (group, phases);
        return;
    }

    const Lanes* h = inputHistory[group] + inputPosition + 1;

    // Lanes of a01: the partial sums a0 and a1 of interpolate(); a23: a2 and a3;
    // m, s and d: m0 m1, s0 s1 and d0 d1.
    Quad a01 {}, a23 {}, m {}, s {}, d {};
    for (int j = 0; j < 16; j += 2)
    {
        // h[32] was stored just now as one pair: it is read back as one pair too, so
        // that the store forwards to the load.
        const Quad upper = j == 0 ? join (h[32], h[31]) : loadQuadReversed (h + 31 - j); // h[32 - j], h[31 - j]
        const Quad pair0 = upper + loadQuad (h + j);       // + h[j], h[j + 1]
        if (j % 4 == 0)
            a01 += loadQuad (phase0Quads[j / 2]) * pair0;
        else
            a23 += loadQuad (phase0Quads[j / 2]) * pair0;

        if constexpr (F >= 2)
        {
            const Quad lower = loadQuad (h + 1 + j);       // h[1 + j], h[2 + j]
            const Quad sum = upper + lower;
            m += loadQuad (middleQuads[j / 2]) * sum;
            if constexpr (F == 4)
            {
                s += loadQuad (sideSumQuads[j / 2]) * sum;
                d += loadQuad (sideDifferenceQuads[j / 2]) * (upper - lower);
            }
        }
    }
    phases[0] = (foldHalves (a01) + foldHalves (a23)) + phase0Centre * h[16];

    if constexpr (F == 2)
    {
        phases[1] = foldHalves (m);
    }
    else if constexpr (F == 4)
    {
        const Lanes halfSum = foldHalves (s);
        const Lanes halfDifference = foldHalves (d);
        phases[1] = halfSum + halfDifference;
        phases[2] = foldHalves (m);
        phases[3] = halfSum - halfDifference;
    }
}

template <int F>
QLM_WIDE Lanes Oversampler::decimateWide (int group, const Lanes* phases) noexcept
{
    if constexpr (F == 1)
        return decimate<1> (group, phases);

    constexpr int n = 32 * F;
    Lanes* history = outputHistory[group];
    const Lanes* w = history + outputPosition + 1;

    // Lanes of a01: the partial sums a0 and a1 of decimate(); a23: a2 and a3.
    // The previous sample's F values, w[n - F] .. w[n - 1], were stored one pair at a
    // time: the first terms read them back one pair at a time.
    constexpr int recent = F == 4 ? 8 : 4;
    Quad a01 {}, a23 {};
    for (int m = 0; m < recent; m += 4)
    {
        a01 += loadQuad (decimatorQuads[m / 2]) * (loadQuad (w + m) + join (w[n - m], w[n - m - 1]));
        a23 += loadQuad (decimatorQuads[m / 2 + 1]) * (loadQuad (w + m + 2) + join (w[n - m - 2], w[n - m - 3]));
    }
    for (int m = recent; m < n / 2; m += 4)
    {
        a01 += loadQuad (decimatorQuads[m / 2]) * (loadQuad (w + m) + loadQuadReversed (w + n - m - 1));
        a23 += loadQuad (decimatorQuads[m / 2 + 1]) * (loadQuad (w + m + 2) + loadQuadReversed (w + n - m - 3));
    }
    const Lanes sum = (foldHalves (a01) + foldHalves (a23)) + decimatorPairs[n / 2] * w[n / 2];

    storeOutput<F> (history, phases);
    return sum;
}
#endif
} // namespace QLM::DSP
