#pragma once

#include "product/PlovexDsp.h"
#include "product/PlovexParameters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace QLM::Test
{
using Channels = std::vector<std::vector<double>>;

/** The engine never touches its owner, so the engine tests run without one. */
inline BaseProcessor& noOwner()
{
    alignas (64) static char storage[64] {};
    return *reinterpret_cast<BaseProcessor*> (storage);
}

namespace Parameter = Plovex::Parameter;

struct Setting
{
    int index;
    float value;
};

/** The layout the engine tests mean by a channel count pair: as many main channels as
    both sides have, the inputs beyond them on the sidechain bus. */
inline ChannelLayout layoutFor (int numInputs, int numOutputs)
{
    const int main = std::min (numInputs, numOutputs);
    return { main, numInputs - main, numOutputs };
}

/** An engine prepared for one layout, with the given settings already in force
    (no glide: the second preparation copies the targets into the smoothed slots). */
inline std::unique_ptr<PlovexDsp> makeEngine (double rate, int numInputs, int numOutputs,
                                               const std::vector<Setting>& settings = {}, int blockSize = 512)
{
    auto engine = std::make_unique<PlovexDsp> (noOwner());
    engine->prepareToPlay (rate, blockSize, layoutFor (numInputs, numOutputs));
    for (const auto& s : settings)
        engine->parameterChanged (s.index, s.value);
    engine->prepareToPlay (rate, blockSize, layoutFor (numInputs, numOutputs));
    return engine;
}

/** Runs `input` (numInputs channels) through the engine in blocks, in place as the
    frame does, and returns the first numOutputs channels. */
inline Channels render (PlovexDsp& engine, Channels input, int block = 512)
{
    const auto length = (int) input[0].size();
    std::vector<double*> pointers (input.size());

    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        for (size_t c = 0; c < input.size(); ++c)
            pointers[c] = input[c].data() + start;
        engine.processDouble (n, pointers.data(), pointers.data());
    }

    input.resize ((size_t) std::min (engine.numInputChannels, engine.numOutputChannels));
    return input;
}

inline std::vector<double> sine (double frequency, double amplitude, double rate, int length, double phase = 0.0)
{
    std::vector<double> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = amplitude * std::sin (2.0 * 3.141592653589793 * frequency * n / rate + phase);
    return x;
}

/** Deterministic programme-like material: two sines and a decaying noise burst
    every 100 ms, so the detector attacks and releases over and over. */
inline std::vector<double> programme (double rate, int length, unsigned seed, double level = 0.5)
{
    std::vector<double> x ((size_t) length);
    unsigned state = seed * 2654435761u + 1u;
    const int period = (int) (0.1 * rate);
    for (int n = 0; n < length; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = ((double) (state >> 8) / 16777216.0) * 2.0 - 1.0;
        const double burst = std::exp (-(double) (n % period) / (0.01 * rate));
        x[(size_t) n] = level * (0.5 * std::sin (0.0421 * n * (1.0 + seed)) + 0.3 * std::sin (0.2913 * n) + 0.6 * burst * noise);
    }
    return x;
}

/** Amplitude of the component at `frequency` over a whole number of its periods. */
inline double amplitudeAt (const std::vector<double>& x, size_t start, size_t length, double frequency, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const double w = 2.0 * 3.141592653589793 * frequency * (double) (start + n) / rate;
        re += x[start + n] * std::cos (w);
        im += x[start + n] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) length;
}
} // namespace QLM::Test
