#pragma once

#include "../dsp/BaseDsp.h"
#include "../dsp/CircularBuffer.h"
#include "../dsp/FilterDesign.h"
#include "../dsp/Lanes.h"
#include "../dsp/Oversampler.h"
#include "../dsp/SmoothedControls.h"
#include "../dsp/WideVectors.h"
#include "../product/PlovexParameters.h"
#include "stages/Needle.h"

#include <atomic>

namespace QLM
{
/** Plovex's compressor engine: a feedback FET compressor model.

    Each channel is scaled, oversampled, multiplied by a FET gain looked up from its
    control voltage, coloured by the amplifier filter, fed to the detector and
    through the waveshaper, decimated, sent through the output transformer and mixed
    with a 32-sample dry delay. Everything runs in double precision; the float entry
    points convert at their edges only. It reports a constant 32 samples of latency,
    and the host's bypass uses the same dry delay line, so switching between them
    stays sample-aligned.

    Processed channels travel in pairs (DSP::Lanes); a mono channel rides with a
    silent partner. At most four channels are processed. Channel roles come from
    the buses: the main input channels are processed, the sidechain bus is the only
    external key, a mono input feeds every output and a stereo pair played into a
    mono output gives the mean of the two processed channels.

    After every preparation the model starts from its rest state for silence; after
    one that rebuilds it, the parameter values that reach the first processed block
    take effect at once. Every later change glides. */
class PlovexDsp final : public BaseDsp
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int maxProcessedChannels = 4;
    static constexpr int maxGroups = maxProcessedChannels / 2;
    static constexpr int dryDelayLength = 32;
    static constexpr int smoothedCount = 17;

    /** The smoothed control slots, in the order of their storage. */
    enum Slot
    {
        power,
        inputGain,
        sidechainB0,
        sidechainB1,
        sidechainA1,
        sidechainB2,
        sidechainA2,
        ratioSend,
        ratioBias,
        attackRate,
        autoAttackRate,
        releaseRate,
        autoReleaseRate,
        outputGain,
        link,
        externalKey,
        mix
    };

    PlovexDsp();
    ~PlovexDsp() override;

    void prepareToPlay (double newSampleRate, int samplesPerBlock, const ChannelLayout& layout) override;
    void releaseResources() override {}
    void parameterChanged (int index, float value) override;
    void processFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    void processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    double getMeterValue (int index) override;
    double getHostMeterValue (int index) override;

    // Read-only views of the model's settings, for the tests and the benchmark.
    int getOversampling() const noexcept { return oversampling; }
    const DSP::Oversampler& getOversampler() const noexcept { return oversampler; }
    double getTarget (Slot slot) const noexcept { return controls.targets[slot]; }
    double getSmoothed (Slot slot) const noexcept { return controls.smoothed[slot]; }
    const DSP::FilterCoefficients& getAmplifierFilter() const noexcept { return amplifierFilter; }
    const DSP::FilterCoefficients& getDcBlocker() const noexcept { return dcBlocker; }
    const DSP::FilterCoefficients& getOutputFilter() const noexcept { return outputFilter; }
    const DSP::FilterCoefficients& getNeedleFilter() const noexcept { return needleBallistics.filter; }
    const double* getShaperCoefficients() const noexcept { return shaperCoefficients; }
    double getShaperLow() const noexcept { return shaperLow; }
    double getShaperHigh() const noexcept { return shaperHigh; }
    double getControlVoltage (int channel) const noexcept { return DSP::lane (controlVoltage[channel / 2], channel % 2); }
    double getAutoControlVoltage (int channel) const noexcept { return DSP::lane (autoControlVoltage[channel / 2], channel % 2); }
    double getNeedle() const noexcept { return needle.load (std::memory_order_relaxed); }

    /** The wide-vector kernels run where the machine has them; both kinds compute the
        same output bit for bit. Turning them off (for tests) runs the plain ones. */
    void setWideKernels (bool on) noexcept { wideKernels = on && DSP::hasWideVectors(); }
    bool usesWideKernels() const noexcept { return wideKernels; }

private:
    template <typename Sample>
    void process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    // run() is the sample loop; runPlain() and runWide() compile it for plain SSE2 and
    // for wide vectors, and runChosen() picks the one this engine uses.
    template <int F, int G, bool Key, bool Wide, typename Sample>
    void run (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    template <int F, int G, bool Key, typename Sample>
    void runPlain (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

#if QLM_HAS_WIDE_VECTORS
    template <int F, int G, bool Key, typename Sample>
    QLM_WIDE_TARGET void runWide (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
#endif

    template <int F, int G, bool Key, typename Sample>
    void runChosen (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    void runWithoutChannels (int numSamples) noexcept;

    template <typename Sample>
    void delayExtraChannels (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    template <typename Sample>
    void writeOutputs (Sample* const* outputs, int s, const double* values) const noexcept;

    template <typename Sample>
    void clearOutputs (int numSamples, Sample* const* outputs) const noexcept;

    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    void setDefaults();
    void updateTimeConstants() noexcept;
    void setSidechainCutoff (double frequency) noexcept;
    void resetChannelStates() noexcept;
    void settleToRest() noexcept;

    // The model's fixed values.
    static constexpr double idleGain = 8.511380382;              // the FET's gain with no control voltage
    static constexpr double makeupGain = 31.622776601683793;     // +30 dB after the output transformer
    static constexpr double fluxRate = 7.074333206504065;        // the transformer core's charge rate

    // Controls.
    bool powerOn = true;
    double designRate = 44100.0;
    double inverseSampleRate = 1.0 / 44100.0;
    double attack = 0.5;
    double release = 0.5;
    bool autoFast = false;
    bool externalKeyOn = false;
    DSP::SmoothedControls<smoothedCount> controls;

    // Channel roles, fixed by prepareToPlay from the buses.
    enum class Routing
    {
        direct,     // output c plays main channel c
        spreadMono, // one main channel plays on every output
        foldToLast  // fewer outputs: the last one plays the mean of the remaining channels
    };

    int mainInputs = 0;         // channels 0 .. mainInputs - 1 of the buffer
    int sidechainInputs = 0;    // the next sidechainInputs channels: the external key
    int mainOutputs = 0;        // output channels 0 .. mainOutputs - 1
    int processedChannels = 0;  // main channels run through the model
    bool hasKeyInputs = false;
    Routing routing = Routing::direct;
    bool startFromTargets = true; // the first block after a rebuild takes its values at once
    bool wideKernels = DSP::hasWideVectors();

    // Oversampling and dry path.
    int oversampling = 4;
    DSP::Oversampler oversampler;
    DSP::CircularBuffer* dryDelay = nullptr;

    // Amplifier: groups 0 .. 1 serve the processed channels, 2 .. 3 their key copies.
    DSP::FilterCoefficients amplifierFilter;
    DSP::Lanes amplifierState[2 * maxGroups][2] {};

    // Waveshaper and DC blocker.
    double shaperCoefficients[8] {};
    double shaperLow = 0.0;
    double shaperHigh = 0.0;
    DSP::FilterCoefficients dcBlocker;
    DSP::Lanes dcState[maxGroups] {};

    // Detector.
    DSP::Lanes sidechainState[maxGroups] {};
    DSP::Lanes controlVoltage[maxGroups] {};
    DSP::Lanes autoControlVoltage[maxGroups] {};

    // FET stage and output transformer.
    double minGainRatio = 1.0;
    double fluxLeak = 0.0;
    DSP::Lanes flux[maxGroups] {};
    DSP::FilterCoefficients outputFilter;
    DSP::Lanes outputState[maxGroups] {};

    // Needle meter.
    Plovex::NeedleBallistics needleBallistics;
    std::atomic<double> needle { 0.0 };
    int meterMode = 1;
};
} // namespace QLM
