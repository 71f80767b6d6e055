#pragma once

#include <cmath>
#include <vector>

namespace QLM::Bench
{
/** Music-like test material: two tones and bursts of noise every 100 ms that decay
    in 10 ms, so the compressor keeps attacking and releasing. The same seed always
    gives the same samples. */
inline std::vector<float> material (double rate, int length, int seed)
{
    std::vector<float> x ((size_t) length);
    unsigned state = (unsigned) seed * 2654435761u + 1u;
    for (int n = 0; n < length; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = ((double) (state >> 8) / 16777216.0) * 2.0 - 1.0;
        const double burst = std::exp (-(double) (n % (int) (0.1 * rate)) / (0.01 * rate));
        x[(size_t) n] = (float) (0.3 * std::sin (0.05 * n * seed) + 0.2 * std::sin (0.31 * n) + 0.3 * burst * noise);
    }
    return x;
}
} // namespace QLM::Bench
