#include "PlovexDsp.h"

#include <algorithm>
#include <cmath>

namespace QLM
{
PlovexDsp::PlovexDsp (BaseProcessor& owner)
    : BaseDsp (owner),
      dryDelay (new DSP::CircularBuffer())
{
    latency = dryDelayLength;
}

PlovexDsp::~PlovexDsp()
{
    delete dryDelay;
}

void PlovexDsp::prepareToPlay (double newSampleRate, int samplesPerBlock, int numInputs, int numOutputs)
{
    numInputs = std::clamp (numInputs, 0, maxChannels);
    numOutputs = std::clamp (numOutputs, 0, maxChannels);

    // NaN never compares equal, so a NaN rate on either side counts as a change.
    const bool changed = ! (newSampleRate == sampleRate) || samplesPerBlock != blockSize
                         || numInputs != numInputChannels || numOutputs != numOutputChannels;

    if (changed)
    {
        sampleRate = newSampleRate;
        blockSize = samplesPerBlock;
        numInputChannels = numInputs;
        numOutputChannels = numOutputs;
        dryDelay = dryDelay->realloc (maxChannels, dryDelayLength);
    }

    dryDelay->clear();
}

void PlovexDsp::parameterChanged (int index, float value)
{
    if (index < 0 || index >= numParameters)
        return;

    (void) value;
}

int PlovexDsp::numProcessedChannels() const noexcept
{
    return std::min (numInputChannels, numOutputChannels);
}

template <typename Sample>
void PlovexDsp::process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    processBypassed (numSamples, inputs, outputs);
}

template <typename Sample>
void PlovexDsp::processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    const int channels = numProcessedChannels();

    for (int s = 0; s < numSamples; ++s)
        for (int c = 0; c < channels; ++c)
            outputs[c][s] = (Sample) dryDelay->delay (c, (double) inputs[c][s]);
}

void PlovexDsp::processFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    process (numSamples, inputs, outputs);
}

void PlovexDsp::processDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    process (numSamples, inputs, outputs);
}

void PlovexDsp::processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    processBypassed (numSamples, inputs, outputs);
}

void PlovexDsp::processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    processBypassed (numSamples, inputs, outputs);
}

double PlovexDsp::getMeterValue (int index)
{
    (void) index;
    return 0.0;
}

double PlovexDsp::getHostMeterValue (int index)
{
    (void) index;
    return 0.0;
}
} // namespace QLM
