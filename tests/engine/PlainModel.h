#pragma once

#include "dsp/CircularBuffer.h"
#include "dsp/FilterDesign.h"

#include <vector>

namespace QLM::Test
{
/** The compressor model written as plainly as possible: one channel and one
    phase at a time, every sum in its natural order, a circular buffer per channel.
    The engine must match it up to floating-point summation order. It takes finite
    input only and has none of the engine's defences against bad input. */
class PlainModel
{
public:
    PlainModel (double sampleRate, int numInputs, int numOutputs);
    ~PlainModel();

    void parameterChanged (int index, float value);

    /** Re-arms the model the way a repeated preparation does (no glide follows). */
    void reset();

    /** In place: channels holds numInputs channels of numSamples samples. */
    void process (std::vector<std::vector<double>>& channels, int numSamples);

    double needle = 0.0;
    double minGainRatio = 1.0;
    bool powerOn = true;

private:
    void designTimeConstants();
    void processSidechain (double x, int i);

    double rate, fsOS;
    int in, out, P, f;
    double up[4][33] {}, dec[129] {};
    DSP::CircularBuffer* upHistory = new DSP::CircularBuffer();
    DSP::CircularBuffer* downHistory = new DSP::CircularBuffer();
    DSP::CircularBuffer* dryDelay = new DSP::CircularBuffer();
    DSP::FilterCoefficients amp, dcBlocker, outputFilter, needleFilter;
    double shaper[8] {}, shaperLow = 0, shaperHigh = 0;
    double k = 0, inverseRate = 0, fluxLeak = 0;
    double smoothed[17] {}, targets[17] {};
    double attack = 0.5, release = 0.5;
    bool autoFast = false, externalKeyOn = false;
    int meterMode = 1;
    double amplifierState[8][2] {}, dcState[8] {}, sidechainState[8] {}, cv[8] {}, autoCv[8] {};
    double fetGain[8] {}, flux[8] {}, outputState[8] {}, needleHistory[4] {};
};
} // namespace QLM::Test
