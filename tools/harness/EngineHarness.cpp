/*
 * Prepares engines for the measurements, runs buffers through them and makes and analyses test
 * signals. An engine from makeEngine can go straight to render, which calls it block by block; the
 * signal functions keep no state, so equal arguments give equal samples.
 */
#include "EngineHarness.h"

#include <algorithm>
#include <cmath>

namespace QLM::Harness
{
namespace
{
constexpr double pi = 3.141592653589793;
} // namespace

// Four inputs and two outputs give two main channels, two sidechain channels and two outputs.
ChannelLayout layoutFor (int numInputs, int numOutputs)
{
    const int main = std::min (numInputs, numOutputs);
    return { main, numInputs - main, numOutputs };
}

std::unique_ptr<PlovexDsp> makeEngine (double rate, int numInputs, int numOutputs, const std::vector<Setting>& settings,
                                       int blockSize)
{
    auto engine = std::make_unique<PlovexDsp>();
    engine->prepareToPlay (rate, blockSize, layoutFor (numInputs, numOutputs));
    for (const auto& s : settings)
        engine->parameterChanged (s.index, s.value);
    engine->prepareToPlay (rate, blockSize, layoutFor (numInputs, numOutputs));
    return engine;
}

// Works on its own copy of the input. Channels must be at least as long as the first, and block
// must be positive.
Channels render (PlovexDsp& engine, Channels input, int block)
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

std::vector<double> sine (double frequency, double amplitude, double rate, int length, double phase)
{
    std::vector<double> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = amplitude * std::sin (2.0 * pi * frequency * n / rate + phase);
    return x;
}

std::vector<double> programme (double rate, int length, unsigned seed, double level)
{
    std::vector<double> x ((size_t) length);
    // Unsigned arithmetic wraps, so a seed always gives the same noise.
    unsigned state = seed * 2654435761u + 1u;
    const int period = (int) (0.1 * rate);
    for (int n = 0; n < length; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = ((double) (state >> 8) / 16777216.0) * 2.0 - 1.0;
        // Falls by a factor of e every 10 ms and restarts every 100 ms.
        const double burst = std::exp (-(double) (n % period) / (0.01 * rate));
        x[(size_t) n] = level * (0.5 * std::sin (0.0421 * n * (1.0 + seed)) + 0.3 * std::sin (0.2913 * n) + 0.6 * burst * noise);
    }
    return x;
}

double amplitudeAt (const std::vector<double>& x, size_t start, size_t length, double frequency, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const double w = 2.0 * pi * frequency * (double) (start + n) / rate;
        re += x[start + n] * std::cos (w);
        im += x[start + n] * std::sin (w);
    }
    // A matching sine of amplitude A sums to A * length / 2, which the factor 2 / length undoes;
    // combining both sums removes the phase.
    return 2.0 * std::sqrt (re * re + im * im) / (double) length;
}
} // namespace QLM::Harness
