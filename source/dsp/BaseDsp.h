#pragma once

namespace QLM
{
class BaseProcessor;

/** The contract between the processor frame and a product's engine.

    The frame owns exactly one engine and drives it only through these calls:
    preparation on the host's thread, parameter delivery and block processing on
    the audio thread, meter polling from the editor's timer. Engines compute in
    double precision; the float entry points convert at their edges only. */
class BaseDsp
{
public:
    explicit BaseDsp (BaseProcessor& owner) : processor (owner) {}
    virtual ~BaseDsp() = default;

    BaseDsp (const BaseDsp&) = delete;
    BaseDsp& operator= (const BaseDsp&) = delete;

    virtual void prepareToPlay (double newSampleRate, int samplesPerBlock, int numInputs, int numOutputs) = 0;
    virtual void releaseResources() = 0;
    virtual void parameterChanged (int index, float value) = 0;
    virtual void processFloat (int numSamples, const float* const* inputs, float* const* outputs) = 0;
    virtual void processDouble (int numSamples, const double* const* inputs, double* const* outputs) = 0;
    virtual void processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs) = 0;
    virtual void processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs) = 0;
    virtual double getMeterValue (int index) = 0;
    virtual double getHostMeterValue (int index) = 0;

    int latency = 0;
    int blockSize = 0;
    double sampleRate = 0.0;
    int numInputChannels = 0;
    int numOutputChannels = 0;
    BaseProcessor& processor;
};
} // namespace QLM
