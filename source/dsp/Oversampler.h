#pragma once

#include "LaneTypes.h"

QLM_LANE_KERNELS_BEGIN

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

    /** Interpolation, per base-rate sample: each group's new input x stored, and for
        the groups that need them its F oversampled values computed (interpolate), then
        advanceInput once. V is the lane type the sums run on: one tap at a time (Lanes)
        or two (Quad), with the same result. */
    void pushInput (int group, Lanes x) noexcept
    {
        inputHistory[group][inputPosition] = x;
        inputHistory[group][inputPosition + taps] = x;
    }

    template <int F, typename V = Lanes>
    QLM_KERNEL void interpolate (int group, Lanes x, Lanes* phases) noexcept;

    void advanceInput() noexcept { inputPosition = inputPosition + 1 == taps ? 0 : inputPosition + 1; }

    /** Decimation, per base-rate sample: the sum over the history as it stood before
        this sample, then this sample's F oversampled values stored in time order.
        Call advanceOutput once after every group has been decimated. */
    template <int F, typename V = Lanes>
    QLM_KERNEL Lanes decimate (int group, const Lanes* phases) noexcept;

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
    // other, so their half sum and half difference use paired samples as well. Each
    // coefficient is held for both channels of a pair, so that neighbouring taps load
    // as one wide register.
    alignas (32) Lanes phase0Pairs[16] {};
    alignas (32) Lanes middlePairs[16] {};
    alignas (32) Lanes sidePairsSum[16] {};
    alignas (32) Lanes sidePairsDifference[16] {};
    alignas (32) Lanes decimatorPairs[maxOrder / 2 + 1] {};
    double phase0Centre = 0.0;

    template <int F>
    void storeOutput (Lanes* history, const Lanes* phases) const noexcept;

    int inputPosition = 0;
    int outputPosition = 0;
    int outputLength = 33;

    alignas (16) Lanes inputHistory[maxInputGroups][2 * taps] {};
    alignas (16) Lanes outputHistory[maxOutputGroups][2 * (maxOrder + 1)] {};
};

template <int F, typename V>
QLM_KERNEL void Oversampler::interpolate (int group, Lanes x, Lanes* phases) noexcept
{
    pushInput (group, x);

    // h[m] is the value pushed 32 - m samples ago; h[32] is the newest, x.
    const Lanes* h = inputHistory[group] + inputPosition + 1;

    if constexpr (F == 1)
    {
        // Every tap but the centre (exactly 1) is exactly 0: the sum below would be
        // +0 + h[16], which adding +0 gives as well (a -0 becomes +0 either way).
        phases[0] = h[16] + 0.0;
    }
    else
    {
        // Four partial sums for phase 0, two for each other sum; tap j goes to partial
        // sum j % 4 (or j % 2), in ascending order of j.
        constexpr int step = pairsIn<V>;
        PartialSums<4, V> centre;
        PartialSums<2, V> middle, sideSum, sideDifference;

        for (int j = 0; j < 16; j += 4)
        {
#pragma GCC unroll 4
            for (int k = 0; k < 4; k += step)
            {
                const int t = j + k;
                const V upper = t == 0 ? descendingFrom<V> (x, h + 31) : loadDescending<V> (h + 32 - t); // h[32 - t] ...
                centre.add (k, load<V> (phase0Pairs + t) * (upper + load<V> (h + t)));

                if constexpr (F >= 2)
                {
                    const V lower = load<V> (h + 1 + t);                // h[1 + t] ...
                    const V sum = upper + lower;
                    middle.add (k % 2, load<V> (middlePairs + t) * sum);
                    if constexpr (F == 4)
                    {
                        sideSum.add (k % 2, load<V> (sidePairsSum + t) * sum);
                        sideDifference.add (k % 2, load<V> (sidePairsDifference + t) * (upper - lower));
                    }
                }
            }
        }
        phases[0] = centre.total() + phase0Centre * h[16];

        if constexpr (F == 2)
        {
            phases[1] = middle.total();
        }
        else
        {
            const Lanes halfSum = sideSum.total();
            const Lanes halfDifference = sideDifference.total();
            phases[1] = halfSum + halfDifference;
            phases[2] = middle.total();
            phases[3] = halfSum - halfDifference;
        }
    }
}

template <int F, typename V>
QLM_KERNEL Lanes Oversampler::decimate (int group, const Lanes* phases) noexcept
{
    constexpr int n = 32 * F;
    Lanes* history = outputHistory[group];

    // w[m], m = 0 .. n: w[n] is the oldest value (n + 1 pushes ago), w[m] for m < n
    // the value pushed n - m pushes ago. With symmetric taps the sum over the history
    // is the plain dot product of the taps with this window.
    const Lanes* w = history + outputPosition + 1;
    Lanes sum;

    if constexpr (F == 1)
    {
        // A pure delay, as in interpolate().
        sum = w[n / 2] + 0.0;
    }
    else
    {
        // Four partial sums; tap m goes to partial sum m % 4, in ascending order of m.
        // The previous sample's F values, w[n - F] .. w[n - 1], were stored just now.
        constexpr int step = pairsIn<V>;
        constexpr int recent = F == 4 ? 8 : 4;
        PartialSums<4, V> partials;

        const auto addTaps = [&] (int m, bool justStored)
        {
#pragma GCC unroll 4
            for (int k = 0; k < 4; k += step)
            {
                const int t = m + k;
                partials.add (k, load<V> (decimatorPairs + t) * (load<V> (w + t) + loadDescending<V> (w + n - t, justStored)));
            }
        };
        for (int m = 0; m < recent; m += 4)
            addTaps (m, true);
        for (int m = recent; m < n / 2; m += 4)
            addTaps (m, false);
        sum = partials.total() + decimatorPairs[n / 2] * w[n / 2];
    }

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
} // namespace QLM::DSP

QLM_LANE_KERNELS_END
