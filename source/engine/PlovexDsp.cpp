// The sample loop is written once and compiled twice, plain and for wide vectors; a
// Quad only ever lives inside the wide copy, so gcc's note on passing one without AVX
// does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "PlovexDsp.h"

#include "../dsp/ChebyWaveshaper.h"
#include "../dsp/FlushToZero.h"
#include "../product/PlovexParameters.h"
#include "PlovexControls.h"
#include "stages/Detector.h"
#include "stages/Input.h"
#include "stages/KeyAndLink.h"
#include "stages/Mix.h"
#include "stages/Waveshaper.h"

#include <algorithm>
#include <cmath>

QLM_LANE_KERNELS_BEGIN

namespace QLM
{
using DSP::Lanes;
using namespace Plovex;
namespace Parameter = Plovex::Parameter;

PlovexDsp::PlovexDsp()
    : dryDelay (new DSP::CircularBuffer())
{
    latency = dryDelayLength;
    setDefaults();
}

PlovexDsp::~PlovexDsp()
{
    delete dryDelay;
}

//==============================================================================
void PlovexDsp::prepareToPlay (double newSampleRate, int samplesPerBlock, const ChannelLayout& layout)
{
    const bool rebuild = storePreparation (newSampleRate, samplesPerBlock, layout);

    if (rebuild)
    {
        routes.configure (layout);

        // A host never prepares at a rate that is not a positive number; should one,
        // the model runs its designs at 44.1 kHz rather than on NaN coefficients.
        designRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 44100.0;

        oversampling = DSP::oversamplingFactor (designRate);
        oversampler.design (oversampling);
        dryDelay = dryDelay->realloc (routes.mainInputs, dryDelayLength);

        setDefaults();
    }

    // A rebuild forgets the parameters and the frame re-sends them all before the
    // next block: those values take effect at once. Otherwise the controls are
    // already where the parameters put them.
    controls.jumpToTargets();
    startFromTargets = rebuild;

    oversampler.clear();
    dryDelay->clear();
    minGainRatio.store (1.0, std::memory_order_relaxed);
    resetChannelStates();
    settleToRest();

    // At rest the needle shows no gain reduction (0.7 on the GR scale) or no level.
    needleBallistics.rest (meterMode == gainReductionMeter ? 0.7 : 0.0);
    needle.store (needleBallistics.latest, std::memory_order_relaxed);
}

void PlovexDsp::setDefaults()
{
    const double oversampledRate = oversampling * designRate;

    controls.setTimeConstant (0.05, designRate);
    outputStage.inverseSampleRate = 1.0 / designRate;
    amplifierFilter = DSP::shelfAndLowPass (623.1, 1.083, 29500.0, oversampledRate);

    DSP::chebyWaveshaper (shaperOrder, shaperCoefficients, HARMONICS, shaperScale);
    DSP::chebyLimits (shaperOrder, shaperCoefficients, &shaperLow, &shaperHigh);

    dcBlocker = DSP::firstOrderHighPass (11.35, oversampledRate);
    outputStage.fluxLeak = 1.0 - std::exp (-1.0 / (2.0 * designRate));
    // Designed for the oversampled rate but run once per base-rate sample: its corner
    // lies at 3.53 Hz divided by the oversampling factor.
    outputStage.filter = DSP::firstOrderHighPass (3.53, oversampledRate);

    powerOn.store (true, std::memory_order_relaxed);
    attack = 0.5;
    release = 0.5;
    autoFast = false;
    externalKeyOn = false;

    controls.targets[powerFade] = 1.0;
    controls.targets[inputLevel] = 0.06287818820782809;
    const auto ratio = ratioNetwork (1);
    controls.targets[ratioSend] = ratio.send;
    controls.targets[ratioBias] = ratio.bias;
    updateTimeConstants();
    controls.targets[outputLevel] = 0.06287818820782809;
    controls.targets[linkAmount] = 1.0;
    controls.targets[keyAmount] = 0.0;
    controls.targets[wetAmount] = 1.0;

    needleBallistics.design (designRate);
    setSidechainCutoff (cutoffTaper (0.0));
    meterMode = gainReductionMeter;
}

void PlovexDsp::updateTimeConstants() noexcept
{
    const auto t = timeConstants (attack, release, autoFast, oversampling * designRate);
    controls.targets[attackRate] = t.attackRate;
    controls.targets[autoAttackRate] = t.autoAttackRate;
    controls.targets[releaseRate] = t.releaseRate;
    controls.targets[autoReleaseRate] = t.autoReleaseRate;
}

void PlovexDsp::setSidechainCutoff (double frequency) noexcept
{
    const auto c = DSP::firstOrderHighPass (frequency, oversampling * designRate);
    controls.targets[keyHighPassB0] = c.b0;
    controls.targets[keyHighPassB1] = c.b1;
    controls.targets[keyHighPassA1] = c.a1;
    controls.targets[keyHighPassB2] = c.b2;
    controls.targets[keyHighPassA2] = c.a2;
}

void PlovexDsp::resetChannelStates() noexcept
{
    // Every pair, key copies included: after a preparation the output starts from a
    // silent history whatever the layout was before.
    for (auto& pair : pairs)
        pair = PairState<Lanes> {};
}

void PlovexDsp::settleToRest() noexcept
{
    // With silence at the input the amplifier, the detector and the output stage rest
    // at zero: the ratio bias is never positive, so the rectifiers stay shut and both
    // control voltages stay at 0. The one state that does not is the DC blocker's: the
    // waveshaper's even harmonics turn silence into a constant, which a blocker started
    // from zero would let through as a step and the output transformer would stretch
    // into a thump of about two seconds. Its rest state passes that constant as 0.
    const double silence = polynomial (0.0, shaperCoefficients, shaperLow, shaperHigh);
    for (auto& pair : pairs)
        pair.dcBlocker = DSP::broadcast (-(dcBlocker.b0 * silence));
}

//==============================================================================
void PlovexDsp::parameterChanged (int index, float value)
{
    if (index < 0 || index >= Parameter::count || ! std::isfinite (value))
        return;

    const auto v = static_cast<double> (value);

    switch (static_cast<Parameter::Index> (index))
    {
        case Parameter::power:
            powerOn.store (v > 0.5, std::memory_order_relaxed);
            controls.targets[powerFade] = v > 0.5 ? 1.0 : 0.0;
            break;
        case Parameter::link: controls.targets[linkAmount] = v >= 0.5 ? 1.0 : 0.0; break;
        case Parameter::externalSidechain: externalKeyOn = v > 0.5; controls.targets[keyAmount] = externalKeyOn ? 1.0 : 0.0; break;
        case Parameter::autoFast: autoFast = v > 0.5; updateTimeConstants(); break;
        case Parameter::ratio:
        {
            const auto ratio = ratioNetwork ((int) std::clamp (v, 0.0, 5.0));
            controls.targets[ratioSend] = ratio.send;
            controls.targets[ratioBias] = ratio.bias;
            break;
        }
        case Parameter::meterMode: meterMode = (int) std::clamp (v, 0.0, 2.0); break;
        case Parameter::inputGain: controls.targets[inputLevel] = gainTaper (v); break;
        case Parameter::outputGain: controls.targets[outputLevel] = gainTaper (v); break;
        // The timing network is only defined for knob positions 0 .. 1.
        case Parameter::attack: attack = std::clamp (v, 0.0, 1.0); updateTimeConstants(); break;
        case Parameter::release: release = std::clamp (v, 0.0, 1.0); updateTimeConstants(); break;
        case Parameter::sidechainHighpass: setSidechainCutoff (cutoffTaper (v)); break;
        case Parameter::mix: controls.targets[wetAmount] = v; break;
    }
}

//==============================================================================
template <typename Sample>
void PlovexDsp::process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    if (numSamples <= 0)
        return;

    const DSP::ScopedFlushToZero flushToZero;

    // What reached the engine since a rebuild takes effect at once: a project load or
    // an offline render starts with the user's settings, not with a glide from the
    // defaults the rebuild left.
    if (startFromTargets)
    {
        controls.jumpToTargets();
        startFromTargets = false;
    }

    if (routes.processedChannels == 0)
    {
        routes.clear (numSamples, outputs);
        runWithoutChannels (numSamples);
        return;
    }

    routes.delayExtraChannels (numSamples, inputs, outputs, *dryDelay);

    const bool twoGroups = routes.processedChannels > 2;

#define PLOVEX_RUN(F)                                                                            \
    if (twoGroups)                                                                               \
        externalKeyOn ? runChosen<F, 2, true> (numSamples, inputs, outputs)                      \
                      : runChosen<F, 2, false> (numSamples, inputs, outputs);                    \
    else                                                                                         \
        externalKeyOn ? runChosen<F, 1, true> (numSamples, inputs, outputs)                      \
                      : runChosen<F, 1, false> (numSamples, inputs, outputs);

    switch (oversampling)
    {
        case 4: PLOVEX_RUN (4) break;
        case 2: PLOVEX_RUN (2) break;
        default: PLOVEX_RUN (1) break;
    }
#undef PLOVEX_RUN
}

void PlovexDsp::runWithoutChannels (int numSamples) noexcept
{
    // No channel is processed: the meters read their idle sources.
    const double sources[3] = { 0.0, 1.0, 0.0 };

    for (int s = 0; s < numSamples; ++s)
    {
        controls.advance();
        needleBallistics.update (sources[meterMode]);
    }

    minGainRatio.store (1.0, std::memory_order_relaxed);
    needle.store (needleBallistics.latest, std::memory_order_relaxed);
}

template <int F, int G, bool Key, typename Sample>
void PlovexDsp::runChosen (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
#if QLM_HAS_WIDE_VECTORS
    if (wideKernels)
    {
        runWide<F, G, Key> (numSamples, inputs, outputs);
        return;
    }
#endif
    runPlain<F, G, Key> (numSamples, inputs, outputs);
}

template <int F, int G, bool Key, typename Sample>
__attribute__ ((flatten)) void PlovexDsp::runPlain (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    run<F, G, Key, Lanes> (numSamples, inputs, outputs);
}

#if QLM_HAS_WIDE_VECTORS
template <int F, int G, bool Key, typename Sample>
QLM_WIDE_TARGET void PlovexDsp::runWide (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    run<F, G, Key, DSP::Quad> (numSamples, inputs, outputs);
}
#endif

template <int G>
PlovexDsp::BlockPlan PlovexDsp::planBlock() const noexcept
{
    // Controls that have reached the values their glide can reach stay there for the
    // whole block (targets change only between blocks).
    const bool gliding = ! controls.settled();
    const double* S = controls.smoothed;

    // Without Auto Fast, once its rates have settled at 0 and 1 and its voltage is 0,
    // the second control voltage stays exactly 0 for the block.
    bool autoVoltageIdle = ! gliding && S[autoAttackRate] == 0.0 && S[autoReleaseRate] == 1.0;
    for (int g = 0; g < G; ++g)
        autoVoltageIdle = autoVoltageIdle && pairs[g].autoVoltage[0] == 0.0 && pairs[g].autoVoltage[1] == 0.0;

    return { gliding, autoVoltageIdle, ! gliding && S[linkAmount] == 1.0, ! gliding && S[keyAmount] == 1.0,
             static_cast<MeterSource> (meterMode) };
}

template <typename V>
PlovexDsp::PairState<V> PlovexDsp::loadPair (int group) const noexcept
{
    const auto& p = pairs[group];
    return { p.amplifier, p.keyAmplifier, p.keyHighPass, DSP::repeated<V> (p.voltage), DSP::repeated<V> (p.autoVoltage),
             p.dcBlocker, p.output };
}

template <typename V>
void PlovexDsp::storePair (int group, const PairState<V>& state) noexcept
{
    pairs[group] = { state.amplifier, state.keyAmplifier, state.keyHighPass, DSP::pairOf (state.voltage, 0),
                     DSP::pairOf (state.autoVoltage, 0), state.dcBlocker, state.output };
}

template <int F, int G, bool Key, typename V, typename Sample>
QLM_KERNEL void PlovexDsp::run (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    const auto lanes = routes.lanesFor<G> (inputs, outputs);
    const auto plan = planBlock<G>();
    const auto amp = amplifierFilter, dc = dcBlocker;
    const Lanes low = DSP::broadcast (shaperLow), high = DSP::broadcast (shaperHigh);
    auto ballistics = needleBallistics;
    double lastMinGainRatio = minGainRatio.load (std::memory_order_relaxed);

    // The feedback loop's states stay in registers for the block.
    PairState<V> pair[G];
    for (int g = 0; g < G; ++g)
        pair[g] = loadPair<V> (g);

    for (int s = 0; s < numSamples; ++s)
    {
        if (plan.gliding)
            controls.advance();
        const double* S = controls.smoothed;

        const auto in = readInputs (lanes, s, *dryDelay, routes.hasKeyInputs, plan.needleSource == inputMeter);
        Lanes U[G][F], K[G][F];
        oversampleInputs<F, Key, V> (oversampler, in, S[inputLevel], routes.hasKeyInputs, U, K);

        // One FET gain per channel and sample, from the control voltages the previous
        // sample left; the gain-reduction meter reads the deepest.
        double deepest = idleGain;
        for (int g = 0; g < G; ++g)
        {
            const Lanes gain = fetGainFor (pair[g].voltage, pair[g].autoVoltage, plan.autoVoltageIdle);
            deepest = deepestGain (deepest, gain, 2 * g, lanes.active);
            amplify (U[g], gain, amp, pair[g].amplifier);
            if constexpr (Key)
                amplify (K[g], gain, amp, pair[g].keyAmplifier);
        }
        const double gainRatio = std::min (1.0, deepest / idleGain);

        Lanes D[G][F], mean[F], O[G][F];
        keyAndLink<Key> (U, K, S[keyAmount], plan.fullKey, lanes.linkWeight, D, mean);
        for (int g = 0; g < G; ++g)
            shape<V> (U[g], shaperCoefficients, low, high, O[g]);

        // Detector and DC blocker, phase by phase: the detector's feedback chain and
        // the blocker's independent work interleave.
        const DetectorControls detector { S[linkAmount],  S[keyHighPassB0], S[keyHighPassB1], S[keyHighPassA1],
                                          S[ratioSend],   S[ratioBias],     S[attackRate],    S[autoAttackRate],
                                          S[releaseRate], S[autoReleaseRate] };
        withDetectorShortcuts (plan.autoVoltageIdle, plan.fullLink, [&] (auto withAuto, auto withFullLink) {
            for (int g = 0; g < G; ++g)
                for (int p = 0; p < F; ++p)
                {
                    detect<decltype (withAuto)::value, decltype (withFullLink)::value> (
                        D[g][p], mean[p], detector, pair[g].keyHighPass, pair[g].voltage, pair[g].autoVoltage);
                    O[g][p] = blockDc (O[g][p], dc, pair[g].dcBlocker);
                }
        });

        Lanes mixed[G], out[G];
        for (int g = 0; g < G; ++g)
        {
            const Lanes wet = Plovex::outputStage (oversampler.decimate<F, V> (g, O[g]), outputStage, pair[g].output, S[outputLevel]);
            const auto m = mixWithDry (wet, in.dry[g], S[wetAmount], S[powerFade]);
            mixed[g] = m.mixed;
            out[g] = m.out;
        }
        oversampler.advanceOutput<F>();
        const double outputReading = routes.writeSample (lanes, outputs, s, mixed, out, plan.needleSource == outputMeter);

        ballistics.update (needleReading (plan.needleSource, in.meter, gainRatio, outputReading));
        lastMinGainRatio = gainRatio;
    }

    for (int g = 0; g < G; ++g)
        storePair (g, pair[g]);
    needleBallistics = ballistics;
    minGainRatio.store (lastMinGainRatio, std::memory_order_relaxed);
    needle.store (ballistics.latest, std::memory_order_relaxed);
}

template <typename Sample>
void PlovexDsp::processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    // The same dry line and the same routing as the processed path, so that
    // switching bypass stays sample-aligned on every layout.
    if (routes.processedChannels == 0)
        routes.clear (numSamples, outputs);
    else
        routes.delayAll (numSamples, inputs, outputs, *dryDelay);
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

//==============================================================================
double PlovexDsp::getMeterValue (int index)
{
    if (index != 0 || ! powerOn.load (std::memory_order_relaxed))
        return 0.0;

    return (double) (float) std::clamp (needle.load (std::memory_order_relaxed), 0.0, 1.0);
}

double PlovexDsp::getHostMeterValue (int index)
{
    if (index != 0 || ! powerOn.load (std::memory_order_relaxed))
        return 0.0;

    return (double) (1.0f - (float) minGainRatio.load (std::memory_order_relaxed));
}
} // namespace QLM

QLM_LANE_KERNELS_END
