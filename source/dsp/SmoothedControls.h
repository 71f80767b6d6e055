#pragma once

#include <cmath>
#include <cstddef>

namespace QLM::DSP
{
/** A fixed set of control values that glide toward their targets with one
    one-pole time constant, advanced once per sample. Knob moves reach the sample
    loop through these, so that no change clicks. */
template <std::size_t N>
struct SmoothedControls
{
    static constexpr std::size_t size = N;

    double smoothed[N] {};
    double targets[N] {};
    double coefficient = 0.0;

    void setTimeConstant (double seconds, double sampleRate) noexcept
    {
        coefficient = 1.0 - std::exp (-1.0 / (seconds * sampleRate));
    }

    /** Every value at its target at once: no glide. */
    void jumpToTargets() noexcept
    {
        for (std::size_t n = 0; n < N; ++n)
            smoothed[n] = targets[n];
    }

    /** True when advance() would leave every value as it is: each has reached the
        last value its glide can reach (its target, or the neighbour where the step
        rounds to nothing). Until a target changes, no later advance changes it either. */
    bool settled() const noexcept
    {
        for (std::size_t n = 0; n < N; ++n)
            if (smoothed[n] + (targets[n] - smoothed[n]) * coefficient != smoothed[n])
                return false;
        return true;
    }

    void advance() noexcept
    {
        for (std::size_t n = 0; n < N; ++n)
            smoothed[n] = smoothed[n] + (targets[n] - smoothed[n]) * coefficient;
    }
};
} // namespace QLM::DSP
