#pragma once

#include "../dsp/BaseDsp.h"
#include "../dsp/CircularBuffer.h"
#include "../dsp/FilterDesign.h"
#include "../dsp/LaneTypes.h"
#include "../dsp/Oversampler.h"
#include "../dsp/SmoothedControls.h"
#include "ChannelRoutes.h"
#include "stages/Amplifier.h"
#include "stages/Needle.h"
#include "stages/OutputStage.h"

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
    silent partner. Which channels play which role is Plovex::ChannelRoutes'. The
    stages of the sample loop live in stages/, one header each.

    After every preparation the model starts from its rest state for silence; after
    one that rebuilds it, the parameter values that reach the first processed block
    take effect at once. Every later change glides. */
class PlovexDsp final : public BaseDsp
{
public:
    static constexpr int maxChannels = Plovex::ChannelRoutes::maxChannels;
    static constexpr int maxProcessedChannels = Plovex::ChannelRoutes::maxProcessedChannels;
    static constexpr int maxGroups = maxProcessedChannels / 2;
    static constexpr int smoothedCount = 17;

    /** The smoothed control slots: the values the sample loop reads, each gliding
        toward the target the parameters set, in the order of their storage. */
    enum Slot
    {
        powerFade,       // 1 with Power on, 0 off: the crossfade from dry to processed
        inputLevel,      // linear input gain
        keyHighPassB0,   // the sidechain high-pass, first order
        keyHighPassB1,
        keyHighPassA1,
        keyHighPassB2,   // always 0
        keyHighPassA2,   // always 0
        ratioSend,       // fraction of the detector signal fed to the rectifiers
        ratioBias,       // the rectifiers' bias
        attackRate,      // charge coefficient of the main control voltage
        autoAttackRate,  // charge coefficient of the Auto Fast voltage
        releaseRate,     // discharge coefficient of the main control voltage
        autoReleaseRate, // discharge coefficient of the Auto Fast voltage
        outputLevel,     // linear output gain
        linkAmount,      // 1 with Link on: how far each detector hears the mean of all
        keyAmount,       // 1 with External Sidechain on: how far each detector hears its key
        wetAmount        // the mix: 0 dry .. 1 processed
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

    /** The needle's position for the window's timer; read on any thread. */
    double getMeterValue (int index) override;
    double getHostMeterValue (int index) override;

    // Read-only views of the model's settings, for the tests and the benchmark.
    int getOversampling() const noexcept { return oversampling; }
    const DSP::Oversampler& getOversampler() const noexcept { return oversampler; }
    double getTarget (Slot slot) const noexcept { return controls.targets[slot]; }
    double getSmoothed (Slot slot) const noexcept { return controls.smoothed[slot]; }
    const DSP::FilterCoefficients& getAmplifierFilter() const noexcept { return amplifierFilter; }
    const DSP::FilterCoefficients& getDcBlocker() const noexcept { return dcBlocker; }
    const DSP::FilterCoefficients& getOutputFilter() const noexcept { return outputStage.filter; }
    const DSP::FilterCoefficients& getNeedleFilter() const noexcept { return needleBallistics.filter; }
    const double* getShaperCoefficients() const noexcept { return shaperCoefficients; }
    double getShaperLow() const noexcept { return shaperLow; }
    double getShaperHigh() const noexcept { return shaperHigh; }
    double getControlVoltage (int channel) const noexcept { return DSP::lane (pairs[channel / 2].voltage, channel % 2); }
    double getAutoControlVoltage (int channel) const noexcept { return DSP::lane (pairs[channel / 2].autoVoltage, channel % 2); }
    double getNeedle() const noexcept { return needle.load (std::memory_order_relaxed); }

    /** The wide-vector kernels run where the machine has them; both kinds compute the
        same output bit for bit. Turning them off (for tests) runs the plain ones. */
    void setWideKernels (bool on) noexcept { wideKernels = on && DSP::hasWideVectors(); }
    bool usesWideKernels() const noexcept { return wideKernels; }

private:
    /** The states one channel pair carries from sample to sample. V holds the control
        voltages: Lanes in the plain kernels, a Quad (once per rectifier path) in the
        wide ones. */
    template <typename V>
    struct PairState
    {
        Plovex::AmplifierState amplifier, keyAmplifier;
        DSP::Lanes keyHighPass {};
        V voltage {}, autoVoltage {};
        DSP::Lanes dcBlocker {};
        Plovex::OutputState output;
    };

    /** Decisions for a whole block that change no output sample. */
    struct BlockPlan
    {
        bool gliding;         // some control has not reached its target
        bool autoVoltageIdle; // Auto Fast off and settled: its voltage stays exactly 0
        bool fullLink;        // the link settled at exactly 1
        bool fullKey;         // the external key settled at exactly 1
        Plovex::MeterSource needleSource; // only the meter the needle shows is measured
    };

    template <typename Sample>
    void process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    // run() is the sample loop, for F phases, G channel pairs, with or without the
    // external key's amplifier, on lane type V; runPlain() and runWide() compile it
    // for plain SSE2 and for wide vectors, and runChosen() picks the one this engine uses.
    template <int F, int G, bool Key, typename V, typename Sample>
    void run (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    template <int F, int G, bool Key, typename Sample>
    void runPlain (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

#if QLM_HAS_WIDE_VECTORS
    template <int F, int G, bool Key, typename Sample>
    QLM_WIDE_TARGET void runWide (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
#endif

    template <int F, int G, bool Key, typename Sample>
    void runChosen (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    template <int G>
    BlockPlan planBlock() const noexcept;

    template <typename V>
    PairState<V> loadPair (int group) const noexcept;

    template <typename V>
    void storePair (int group, const PairState<V>& state) noexcept;

    void runWithoutChannels (int numSamples) noexcept;

    void setDefaults();
    void updateTimeConstants() noexcept;
    void setSidechainCutoff (double frequency) noexcept;
    void resetChannelStates() noexcept;
    void settleToRest() noexcept;

    // Controls.
    std::atomic<bool> powerOn { true };
    double designRate = 44100.0;
    double attack = 0.5;
    double release = 0.5;
    bool autoFast = false;
    bool externalKeyOn = false;
    DSP::SmoothedControls<smoothedCount> controls;
    bool startFromTargets = true; // the first block after a rebuild takes its values at once
    bool wideKernels = DSP::hasWideVectors();

    // Channel roles, fixed by prepareToPlay from the buses.
    Plovex::ChannelRoutes routes;

    // Oversampling and dry path.
    int oversampling = 4;
    DSP::Oversampler oversampler;
    DSP::CircularBuffer* dryDelay = nullptr;

    // Fixed filters and the waveshaper.
    DSP::FilterCoefficients amplifierFilter;
    double shaperCoefficients[8] {};
    double shaperLow = 0.0;
    double shaperHigh = 0.0;
    DSP::FilterCoefficients dcBlocker;
    Plovex::OutputStageSettings outputStage;

    // The model's states, per channel pair.
    PairState<DSP::Lanes> pairs[maxGroups];

    // Meters: the window's timer reads the needle and the power switch, the frame the
    // deepest gain ratio of the last sample.
    std::atomic<double> minGainRatio { 1.0 };
    Plovex::NeedleBallistics needleBallistics;
    std::atomic<double> needle { 0.0 };
    int meterMode = Plovex::gainReductionMeter;
};
} // namespace QLM
