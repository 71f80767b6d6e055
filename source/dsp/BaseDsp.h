#pragma once

#include <cfloat>
#include <cmath>

namespace QLM
{
/** Which channels of the frame's buffer play which role. The buffer carries the
    main input channels first and then the sidechain's; the main output channels
    start at channel 0 of the same buffer. Roles come from the buses, never from
    the totals: a mono input with a stereo output and a mono sidechain has the same
    totals as a stereo input and output without one. */
struct ChannelLayout
{
    int mainInputs = 0;
    int sidechainInputs = 0;
    int mainOutputs = 0;

    int totalInputs() const noexcept { return mainInputs + sidechainInputs; }

    bool operator== (const ChannelLayout& other) const noexcept
    {
        return mainInputs == other.mainInputs && sidechainInputs == other.sidechainInputs
               && mainOutputs == other.mainOutputs;
    }

    bool operator!= (const ChannelLayout& other) const noexcept { return ! (*this == other); }
};

/** The contract between the processor frame and a product's engine.

    The frame owns exactly one engine and drives it only through these calls:
    preparation on the host's thread, parameter delivery and block processing on
    the audio thread, meter polling from the editor's timer. Engines compute in
    double precision; the float entry points convert at their edges only. */
class BaseDsp
{
public:
    BaseDsp() = default;
    virtual ~BaseDsp() = default;

    BaseDsp (const BaseDsp&) = delete;
    BaseDsp& operator= (const BaseDsp&) = delete;

    virtual void prepareToPlay (double newSampleRate, int samplesPerBlock, const ChannelLayout& layout) = 0;
    virtual void releaseResources() = 0;
    virtual void parameterChanged (int index, float value) = 0;
    virtual void processFloat (int numSamples, const float* const* inputs, float* const* outputs) = 0;
    virtual void processDouble (int numSamples, const double* const* inputs, double* const* outputs) = 0;
    virtual void processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs) = 0;
    virtual void processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs) = 0;
    virtual double getMeterValue (int index) = 0;
    virtual double getHostMeterValue (int index) = 0;

    /** Two preparation rates are the same when they differ by no more than a
        rounding step (relative 2.2e-16, or the smallest normal double); a rate that
        is not finite equals only itself. */
    static bool sameRate (double a, double b) noexcept
    {
        if (! std::isfinite (a) || ! std::isfinite (b))
            return a == b;

        const double difference = std::fabs (a - b);
        return difference <= DBL_MIN || difference <= DBL_EPSILON * std::fmax (std::fabs (a), std::fabs (b));
    }

    /** The one rule for "these settings need a rebuild": the first preparation, or a
        rate, block size or channel layout other than the last one's. The engine
        rebuilds (and so forgets every parameter) exactly when this holds, and the
        frame re-sends every parameter after exactly those preparations. */
    bool preparationChanges (double newSampleRate, int samplesPerBlock, const ChannelLayout& layout) const noexcept
    {
        return ! prepared || ! sameRate (newSampleRate, sampleRate) || samplesPerBlock != blockSize
               || layout != channels;
    }

    bool isPrepared() const noexcept { return prepared; }

    int latency = 0;
    int blockSize = 0;
    double sampleRate = 0.0;
    int numInputChannels = 0;  // total: main input and sidechain
    int numOutputChannels = 0; // total: main output
    ChannelLayout channels;

protected:
    /** Engines call this first in their prepareToPlay; true when they must rebuild. */
    bool storePreparation (double newSampleRate, int samplesPerBlock, const ChannelLayout& layout) noexcept
    {
        const bool changes = preparationChanges (newSampleRate, samplesPerBlock, layout);
        prepared = true;
        sampleRate = newSampleRate;
        blockSize = samplesPerBlock;
        channels = layout;
        numInputChannels = layout.totalInputs();
        numOutputChannels = layout.mainOutputs;
        return changes;
    }

private:
    bool prepared = false;
};
} // namespace QLM
