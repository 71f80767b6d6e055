#pragma once

#include "../dsp/BaseDsp.h"
#include "../dsp/CircularBuffer.h"

namespace QLM
{
/** Plovex's compressor engine. It reports a constant 32 samples of latency and
    keeps a 32-sample dry delay line that both the processed path and the host's
    bypass use, so switching between them stays sample-aligned. */
class PlovexDsp final : public BaseDsp
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int numParameters = 12;
    static constexpr int dryDelayLength = 32;

    explicit PlovexDsp (BaseProcessor& owner);
    ~PlovexDsp() override;

    void prepareToPlay (double newSampleRate, int samplesPerBlock, int numInputs, int numOutputs) override;
    void releaseResources() override {}
    void parameterChanged (int index, float value) override;
    void processFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    void processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    double getMeterValue (int index) override;
    double getHostMeterValue (int index) override;

private:
    template <typename Sample>
    void process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    int numProcessedChannels() const noexcept;

    DSP::CircularBuffer* dryDelay = nullptr;
};
} // namespace QLM
