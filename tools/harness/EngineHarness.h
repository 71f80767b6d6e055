#pragma once

#include "engine/PlovexDsp.h"
#include "product/PlovexParameters.h"

#include <memory>
#include <vector>

/** Plovex's engine run alone, without a processor: preparation with settings in
    force, block-wise rendering in place as the frame does it, and the test signals
    the engine tests, the benchmarks and the response plots share. */
namespace QLM::Harness
{
using Channels = std::vector<std::vector<double>>;

namespace Parameter = Plovex::Parameter;

struct Setting
{
    int index;
    float value;
};

/** The layout a channel count pair means: as many main channels as both sides have,
    the inputs beyond them on the sidechain bus. */
ChannelLayout layoutFor (int numInputs, int numOutputs);

/** An engine prepared for one layout, with the given settings already in force
    (no glide: the second preparation copies the targets into the smoothed slots). */
std::unique_ptr<PlovexDsp> makeEngine (double rate, int numInputs, int numOutputs,
                                       const std::vector<Setting>& settings = {}, int blockSize = 512);

/** Runs `input` (numInputs channels) through the engine in blocks, in place as the
    frame does, and returns the first numOutputs channels. */
Channels render (PlovexDsp& engine, Channels input, int block = 512);

std::vector<double> sine (double frequency, double amplitude, double rate, int length, double phase = 0.0);

/** Deterministic programme-like material: two sines and a decaying noise burst
    every 100 ms, so the detector attacks and releases over and over. */
std::vector<double> programme (double rate, int length, unsigned seed, double level = 0.5);

/** Amplitude of the component at `frequency` over a whole number of its periods. */
double amplitudeAt (const std::vector<double>& x, size_t start, size_t length, double frequency, double rate);
} // namespace QLM::Harness
