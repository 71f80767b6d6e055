#include "PlovexDsp.h"

#include "../dsp/ChebyWaveshaper.h"
#include "../dsp/FlushToZero.h"
#include "PlovexControls.h"
#include "PlovexFetAmpTable.h"
#include "../product/PlovexParameters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

// The per-sample stages are small functions that must melt into one loop body.
#define PLOVEX_STAGE __attribute__ ((always_inline)) inline

// The sample loop is written once and compiled twice, plain and for wide vectors;
// its plain copy never runs the wide helpers it names, whose ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace QLM
{
using DSP::broadcast;
using DSP::FilterCoefficients;
using DSP::Lanes;
using DSP::laneMax;
using DSP::laneMin;
namespace Parameter = Plovex::Parameter;

namespace
{
constexpr double inputScale = 8.701429844; // level into the amplifier model
constexpr double meterScale = 5.011872336; // +14 dB: VU reference for the needle

// Chebyshev weights of the amplifier's harmonic colour, fundamental first at index 1.
constexpr int shaperOrder = 7;
constexpr double HARMONICS[8] = { 0.0,
                                  7.943282347242816,
                                  0.01548816618912481,
                                  -0.006237348354824191,
                                  0.0002089296130854041,
                                  -0.0012589254117941675,
                                  0.0001757923613958693,
                                  -0.0010839269140212038 };
constexpr double shaperScale = 8.7;

/** Input samples beyond what any audio can be. A NaN or infinite sample becomes
    silence, so it never reaches a filter or control-voltage state; a finite sample
    outside float range is held at the largest float. */
PLOVEX_STAGE double sanitise (double v) noexcept
{
    constexpr double limit = (double) FLT_MAX;
    if (std::fabs (v) <= limit)
        return v;
    return std::isfinite (v) ? std::copysign (limit, v) : 0.0;
}

//==============================================================================
// The stages of one base-rate sample, in signal order. Each works on a channel
// pair (Lanes) and on the F oversampled phases of that sample.

/** Amplifier: the FET's gain on the oversampled signal, then the amplifier's low
    shelf and its 29.5 kHz low-pass (one transposed direct form II section). The
    key copies run through their own amplifier with the main channels' gain. */
template <std::size_t F>
PLOVEX_STAGE void amplify (Lanes (&x)[F], Lanes gain, const FilterCoefficients& amp, Lanes (&state)[2]) noexcept
{
    Lanes z1 = state[0], z2 = state[1];
    for (std::size_t p = 0; p < F; ++p)
    {
        const Lanes in = x[p] * gain;
        const Lanes a = amp.b0 * in + z1;
        z1 = amp.b1 * in - amp.a1 * a + z2;
        z2 = amp.b2 * in - amp.a2 * a;
        x[p] = a;
    }
    state[0] = z1;
    state[1] = z2;
}

/** Detector: the key (the channel's own detector signal, linked toward the mean of
    all channels as far as the link is on) through the sidechain high-pass, scaled by the ratio network
    into two biased rectifiers of opposite polarity that charge the control voltage
    through the attack resistance; it leaks away through the release resistance.
    Auto Fast adds a second voltage with its own, slower network. */
struct DetectorControls
{
    double link;        // how far each channel's detector hears the mean of all
    double b0, b1, a1;  // sidechain high-pass
    double send, bias;  // ratio network
    double charge, autoCharge, discharge, autoDischarge;
};

// Gains of the detector's two rectifier paths.
constexpr double GPOS = 8.413951416451951;
constexpr double GNEG = -9.120108393559097;

///  Without Auto the second voltage is known to stay at exactly 0 (it is 0, it charges
///  at rate 0 and leaks at rate 1: 0 + 0 * drive - 1 * 0): its arithmetic is skipped.
///  With FullLink the link is known to be exactly 1, whose product changes nothing.
template <bool FullLink>
PLOVEX_STAGE Lanes linkedKey (Lanes own, Lanes mean, double link) noexcept
{
    if constexpr (FullLink)
        return own + (mean - own);
    else
        return own + (mean - own) * link;
}

template <bool Auto, bool FullLink>
PLOVEX_STAGE void detect (Lanes own, Lanes mean, const DetectorControls& d, Lanes& highPass, Lanes& cv,
                          Lanes& autoCv) noexcept
{
    const Lanes key = linkedKey<FullLink> (own, mean, d.link);
    const Lanes a = d.b0 * key + highPass;
    highPass = d.b1 * key - d.a1 * a;

    const Lanes v = a * d.send;
    const Lanes present = Auto ? cv + autoCv : cv;
    const Lanes drive = Plovex::diode (v * GPOS + d.bias - present) + Plovex::diode (v * GNEG + d.bias - present);
    const Lanes nextCv = cv + d.charge * drive - d.discharge * cv;
    if constexpr (Auto)
        autoCv = autoCv + d.autoCharge * drive - d.autoDischarge * autoCv;
    cv = nextCv;
}

#if QLM_HAS_WIDE_VECTORS
/** detect() with both rectifier paths in one wide register. The control voltages
    are kept twice over, once per path (both halves always hold the same pair), so
    that no step of the feedback loop moves them between registers. */
template <bool Auto, bool FullLink>
QLM_WIDE void detectWide (Lanes own, Lanes mean, const DetectorControls& d, Lanes& highPass, DSP::Quad& cv,
                          DSP::Quad& autoCv) noexcept
{
    const Lanes key = linkedKey<FullLink> (own, mean, d.link);
    const Lanes a = d.b0 * key + highPass;
    highPass = d.b1 * key - d.a1 * a;

    const Lanes v = a * d.send;
    const DSP::Quad present = Auto ? cv + autoCv : cv;
    const DSP::Quad gains { GPOS, GPOS, GNEG, GNEG };
    const DSP::Quad rectified = Plovex::diode (DSP::join (v, v) * gains + d.bias - present);
    const DSP::Quad drive = rectified + DSP::swapHalves (rectified); // both halves: positive + negative path
    const DSP::Quad nextCv = cv + d.charge * drive - d.discharge * cv;
    if constexpr (Auto)
        autoCv = autoCv + d.autoCharge * drive - d.autoDischarge * autoCv;
    cv = nextCv;
}
#endif

/** The control voltages of a channel pair as the detector keeps them. */
#if QLM_HAS_WIDE_VECTORS
template <bool Wide>
using VoltagePair = std::conditional_t<Wide, DSP::Quad, Lanes>;

QLM_WIDE Lanes pairOf (DSP::Quad v) noexcept { return DSP::lowHalf (v); }
#else
template <bool Wide>
using VoltagePair = Lanes;
#endif

PLOVEX_STAGE Lanes pairOf (Lanes v) noexcept { return v; }

template <bool Wide>
PLOVEX_STAGE VoltagePair<Wide> voltagesOf (Lanes v) noexcept
{
#if QLM_HAS_WIDE_VECTORS
    if constexpr (Wide)
        return DSP::join (v, v);
    else
#endif
        return v;
}

/** Waveshaper: the amplifier's harmonic colour as a degree-7 polynomial over its
    monotone range, then the coupling capacitor's DC blocker. */
PLOVEX_STAGE Lanes polynomial (Lanes x, const double* c, Lanes low, Lanes high) noexcept
{
    const Lanes y0 = laneMin (laneMax (x, low), high);
    const Lanes y2 = y0 * y0;
    const Lanes y4 = y2 * y2;
    return ((c[0] + c[1] * y0) + y2 * (c[2] + c[3] * y0)) + y4 * ((c[4] + c[5] * y0) + y2 * (c[6] + c[7] * y0));
}

PLOVEX_STAGE Lanes blockDc (Lanes y, const FilterCoefficients& dc, Lanes& dcState) noexcept
{
    const Lanes z = dc.b0 * y + dcState;
    dcState = dc.b1 * y - dc.a1 * z;
    return z;
}

#if QLM_HAS_WIDE_VECTORS
/** polynomial() for two phases of a channel pair at once. */
QLM_WIDE DSP::Quad polynomialWide (DSP::Quad x, const double* c, DSP::Quad low, DSP::Quad high) noexcept
{
    const DSP::Quad y0 = DSP::quadMin (DSP::quadMax (x, low), high);
    const DSP::Quad y2 = y0 * y0;
    const DSP::Quad y4 = y2 * y2;
    return ((c[0] + c[1] * y0) + y2 * (c[2] + c[3] * y0)) + y4 * ((c[4] + c[5] * y0) + y2 * (c[6] + c[7] * y0));
}
#endif

/** Output stage: the output transformer, a high-pass whose drive is reduced as its
    core's flux saturates (flux^8 law), then the make-up and output gains. */
PLOVEX_STAGE Lanes transform (Lanes y, const FilterCoefficients& out, Lanes& state, Lanes& flux, double inverseRate,
                              double fluxRate, double fluxLeak) noexcept
{
    const Lanes q = flux;
    const Lanes q2 = q * q;
    const Lanes q4 = q2 * q2;
    const Lanes v = (1.0 - q4 * q4) * y;
    const Lanes h = out.b0 * v + state;
    state = out.b1 * v - out.a1 * h;
    flux = laneMin (laneMax (q + h * inverseRate * fluxRate - fluxLeak * q, broadcast (-1.0)), broadcast (1.0));
    return h;
}
} // namespace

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
        mainInputs = std::clamp (layout.mainInputs, 0, maxChannels);
        sidechainInputs = std::clamp (layout.sidechainInputs, 0, maxChannels - mainInputs);
        mainOutputs = std::clamp (layout.mainOutputs, 0, maxChannels);
        processedChannels = mainOutputs > 0 ? std::min (mainInputs, maxProcessedChannels) : 0;
        hasKeyInputs = sidechainInputs > 0;

        if (mainInputs == 1 && mainOutputs > 1)
            routing = Routing::spreadMono;
        else if (mainOutputs < processedChannels)
            routing = Routing::foldToLast;
        else
            routing = Routing::direct;

        // A host never prepares at a rate that is not a positive number; should one,
        // the model runs its designs at 44.1 kHz rather than on NaN coefficients.
        designRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 44100.0;

        oversampling = DSP::oversamplingFactor (designRate);
        oversampler.design (oversampling);
        dryDelay = dryDelay->realloc (mainInputs, dryDelayLength);

        setDefaults();
    }

    // A rebuild forgets the parameters and the frame re-sends them all before the
    // next block: those values take effect at once. Otherwise the controls are
    // already where the parameters put them.
    controls.jumpToTargets();
    startFromTargets = rebuild;

    oversampler.clear();
    dryDelay->clear();
    minGainRatio = 1.0;
    resetChannelStates();
    settleToRest();

    // At rest the needle shows no gain reduction (0.7 on the GR scale) or no level.
    needleBallistics.rest (meterMode == 1 ? 0.7 : 0.0);
    needle.store (needleBallistics.latest, std::memory_order_relaxed);
}

void PlovexDsp::setDefaults()
{
    const double oversampledRate = oversampling * designRate;

    controls.setTimeConstant (0.05, designRate);
    inverseSampleRate = 1.0 / designRate;
    amplifierFilter = DSP::shelfAndLowPass (623.1, 1.083, 29500.0, oversampledRate);

    DSP::chebyWaveshaper (shaperOrder, shaperCoefficients, HARMONICS, shaperScale);
    DSP::chebyLimits (shaperOrder, shaperCoefficients, &shaperLow, &shaperHigh);

    dcBlocker = DSP::firstOrderHighPass (11.35, oversampledRate);
    fluxLeak = 1.0 - std::exp (-1.0 / (2.0 * designRate));
    // Designed for the oversampled rate but run once per base-rate sample: its corner
    // lies at 3.53 Hz divided by the oversampling factor.
    outputFilter = DSP::firstOrderHighPass (3.53, oversampledRate);

    powerOn = true;
    attack = 0.5;
    release = 0.5;
    autoFast = false;
    externalKeyOn = false;

    controls.targets[power] = 1.0;
    controls.targets[inputGain] = 0.06287818820782809;
    const auto ratio = Plovex::ratioNetwork (1);
    controls.targets[ratioSend] = ratio.send;
    controls.targets[ratioBias] = ratio.bias;
    updateTimeConstants();
    controls.targets[outputGain] = 0.06287818820782809;
    controls.targets[link] = 1.0;
    controls.targets[externalKey] = 0.0;
    controls.targets[mix] = 1.0;

    needleBallistics.design (designRate);
    setSidechainCutoff (Plovex::cutoffTaper (0.0));
    meterMode = 1;
}

void PlovexDsp::updateTimeConstants() noexcept
{
    const auto t = Plovex::timeConstants (attack, release, autoFast, oversampling * designRate);
    controls.targets[attackRate] = t.attackRate;
    controls.targets[autoAttackRate] = t.autoAttackRate;
    controls.targets[releaseRate] = t.releaseRate;
    controls.targets[autoReleaseRate] = t.autoReleaseRate;
}

void PlovexDsp::setSidechainCutoff (double frequency) noexcept
{
    const auto c = DSP::firstOrderHighPass (frequency, oversampling * designRate);
    controls.targets[sidechainB0] = c.b0;
    controls.targets[sidechainB1] = c.b1;
    controls.targets[sidechainA1] = c.a1;
    controls.targets[sidechainB2] = c.b2;
    controls.targets[sidechainA2] = c.a2;
}

void PlovexDsp::resetChannelStates() noexcept
{
    // Every slot, key copies included: after a preparation the output starts from a
    // silent history whatever the layout was before.
    for (auto& state : amplifierState)
        state[0] = state[1] = Lanes {};

    for (int g = 0; g < maxGroups; ++g)
    {
        dcState[g] = sidechainState[g] = controlVoltage[g] = autoControlVoltage[g] = Lanes {};
        flux[g] = outputState[g] = Lanes {};
    }
}

void PlovexDsp::settleToRest() noexcept
{
    // With silence at the input the amplifier, the detector and the output stage rest
    // at zero: the ratio bias is never positive, so the rectifiers stay shut and both
    // control voltages stay at 0. The one state that does not is the DC blocker's: the
    // waveshaper's even harmonics turn silence into a constant, which a blocker started
    // from zero would let through as a step and the output transformer would stretch
    // into a thump of about two seconds. Its rest state passes that constant as 0.
    const double* c = shaperCoefficients;
    const double y0 = std::clamp (0.0, shaperLow, shaperHigh);
    const double y2 = y0 * y0, y4 = y2 * y2;
    const double silence = ((c[0] + c[1] * y0) + y2 * (c[2] + c[3] * y0)) + y4 * ((c[4] + c[5] * y0) + y2 * (c[6] + c[7] * y0));
    for (auto& state : dcState)
        state = broadcast (-(dcBlocker.b0 * silence));
}

//==============================================================================
void PlovexDsp::parameterChanged (int index, float value)
{
    if (index < 0 || index >= Parameter::count || ! std::isfinite (value))
        return;

    const auto v = static_cast<double> (value);

    switch (static_cast<Parameter::Index> (index))
    {
        case Parameter::power: powerOn = v > 0.5; controls.targets[power] = powerOn ? 1.0 : 0.0; break;
        case Parameter::link: controls.targets[link] = v >= 0.5 ? 1.0 : 0.0; break;
        case Parameter::externalSidechain: externalKeyOn = v > 0.5; controls.targets[externalKey] = externalKeyOn ? 1.0 : 0.0; break;
        case Parameter::autoFast: autoFast = v > 0.5; updateTimeConstants(); break;
        case Parameter::ratio:
        {
            const auto ratio = Plovex::ratioNetwork ((int) std::clamp (v, 0.0, 5.0));
            controls.targets[ratioSend] = ratio.send;
            controls.targets[ratioBias] = ratio.bias;
            break;
        }
        case Parameter::meterMode: meterMode = (int) std::clamp (v, 0.0, 2.0); break;
        case Parameter::inputGain: controls.targets[inputGain] = Plovex::gainTaper (v); break;
        case Parameter::outputGain: controls.targets[outputGain] = Plovex::gainTaper (v); break;
        // The timing network is only defined for knob positions 0 .. 1.
        case Parameter::attack: attack = std::clamp (v, 0.0, 1.0); updateTimeConstants(); break;
        case Parameter::release: release = std::clamp (v, 0.0, 1.0); updateTimeConstants(); break;
        case Parameter::sidechainHighpass: setSidechainCutoff (Plovex::cutoffTaper (v)); break;
        case Parameter::mix: controls.targets[mix] = v; break;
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

    if (processedChannels == 0)
    {
        clearOutputs (numSamples, outputs);
        runWithoutChannels (numSamples);
        return;
    }

    delayExtraChannels (numSamples, inputs, outputs);

    const bool twoGroups = processedChannels > 2;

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
        minGainRatio = 1.0;
        needleBallistics.update (sources[meterMode]);
    }

    needle.store (needleBallistics.latest, std::memory_order_relaxed);
}

template <typename Sample>
void PlovexDsp::clearOutputs (int numSamples, Sample* const* outputs) const noexcept
{
    // Hosts may hand output-only channels with stale contents: nothing stale leaves.
    for (int o = 0; o < mainOutputs; ++o)
        for (int s = 0; s < numSamples; ++s)
            outputs[o][s] = Sample {};
}

template <typename Sample>
void PlovexDsp::delayExtraChannels (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    // Main channels beyond the four the model can run keep their place in time.
    for (int c = processedChannels; c < mainInputs; ++c)
        for (int s = 0; s < numSamples; ++s)
        {
            const double delayed = dryDelay->delay (c, sanitise ((double) inputs[c][s]));
            if (c < mainOutputs)
                outputs[c][s] = (Sample) delayed;
        }
}

template <typename Sample>
PLOVEX_STAGE void PlovexDsp::writeOutputs (Sample* const* outputs, int s, const double* values) const noexcept
{
    switch (routing)
    {
        case Routing::direct:
            for (int c = 0; c < processedChannels; ++c)
                outputs[c][s] = (Sample) values[c];
            break;

        case Routing::spreadMono:
            for (int o = 0; o < mainOutputs; ++o)
                outputs[o][s] = (Sample) values[0];
            break;

        case Routing::foldToLast:
        {
            const int last = mainOutputs - 1;
            double sum = 0.0;
            for (int c = last; c < processedChannels; ++c)
                sum += values[c];
            for (int o = 0; o < last; ++o)
                outputs[o][s] = (Sample) values[o];
            outputs[last][s] = (Sample) (sum / (processedChannels - last));
            break;
        }
    }
}

template <int F, int G, bool Key, typename Sample>
void PlovexDsp::runPlain (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    run<F, G, Key, false> (numSamples, inputs, outputs);
}

#if QLM_HAS_WIDE_VECTORS
template <int F, int G, bool Key, typename Sample>
QLM_WIDE_TARGET void PlovexDsp::runWide (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    run<F, G, Key, true> (numSamples, inputs, outputs);
}
#endif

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

template <int F, int G, bool Key, bool Wide, typename Sample>
PLOVEX_STAGE void PlovexDsp::run (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    constexpr int lanes = 2 * G;
    constexpr auto laneCount = static_cast<std::size_t> (lanes);
    constexpr auto groups = static_cast<std::size_t> (G);
    constexpr auto phases = static_cast<std::size_t> (F);
    const int active = processedChannels;

    // Where each lane reads; lanes without a channel read silence. The external key of
    // channel l is sidechain channel l; a narrower sidechain bus keys the remaining
    // channels from its last channel. The link averages the processed channels.
    const Sample* mainInput[laneCount] {};
    const Sample* keyInput[laneCount] {};
    Sample* directOutput[laneCount] {};
    Lanes linkWeight[groups] {};
    const bool direct = routing == Routing::direct;

    for (int l = 0; l < active && l < lanes; ++l)
    {
        mainInput[l] = inputs[l];
        directOutput[l] = outputs[l];
        if (hasKeyInputs)
            keyInput[l] = inputs[mainInputs + std::min (l, sidechainInputs - 1)];
        DSP::setLane (linkWeight[l / 2], l % 2, 1.0 / active);
    }

    const auto amp = amplifierFilter;
    const auto dc = dcBlocker;
    const auto out = outputFilter;
    const double* shaper = shaperCoefficients;
    const Lanes low = broadcast (shaperLow), high = broadcast (shaperHigh);
    DSP::CircularBuffer& dry = *dryDelay;
    auto ballistics = needleBallistics; // in registers for the block
    double lastMinGainRatio = minGainRatio;
    const int needleSource = meterMode; // only the meter the needle shows is measured

    // The feedback loop's states stay in registers for the block.
    Lanes ampState[groups][2], keyAmpState[groups][2], highPassState[groups];
    VoltagePair<Wide> cvState[groups], autoCvState[groups];
    Lanes dcBlockState[groups], fluxState[groups], outState[groups];
    for (std::size_t g = 0; g < groups; ++g)
    {
        ampState[g][0] = amplifierState[g][0];
        ampState[g][1] = amplifierState[g][1];
        keyAmpState[g][0] = amplifierState[maxGroups + g][0];
        keyAmpState[g][1] = amplifierState[maxGroups + g][1];
        highPassState[g] = sidechainState[g];
        cvState[g] = voltagesOf<Wide> (controlVoltage[g]);
        autoCvState[g] = voltagesOf<Wide> (autoControlVoltage[g]);
        dcBlockState[g] = dcState[g];
        fluxState[g] = flux[g];
        outState[g] = outputState[g];
    }

    // Controls that have reached the values their glide can reach stay there for the
    // whole block (targets change only between blocks): advancing them would compute
    // the same numbers again.
    const bool gliding = ! controls.settled();

    // Without Auto Fast, once its rates have settled at 0 and 1 and its voltage is 0,
    // the second control voltage stays exactly 0 for the block.
    bool autoVoltageIdle = ! gliding && controls.smoothed[autoAttackRate] == 0.0 && controls.smoothed[autoReleaseRate] == 1.0;
    for (std::size_t g = 0; g < groups; ++g)
        autoVoltageIdle = autoVoltageIdle && autoControlVoltage[g][0] == 0.0 && autoControlVoltage[g][1] == 0.0;

    // Products with a settled control of exactly 1 change nothing and are skipped.
    const bool fullLink = ! gliding && controls.smoothed[link] == 1.0;
    const bool fullKey = ! gliding && controls.smoothed[externalKey] == 1.0;

    for (int s = 0; s < numSamples; ++s)
    {
        // Controls glide toward their targets.
        if (gliding)
            controls.advance();
        const double* S = controls.smoothed;

        // Input and dry delay: the dry path waits 32 samples, the latency of the
        // oversampled path, so that the two mix in time. The input meter reads here.
        double inputMeter = 0.0, outputMeter = 0.0;
        Lanes input[groups] {}, dryValue[groups] {}, keyIn[groups] {};

        for (int l = 0; l < lanes; ++l)
        {
            if (mainInput[l] == nullptr)
                continue;

            const double v = sanitise ((double) mainInput[l][s]);
            DSP::setLane (input[l / 2], l % 2, v);
            DSP::setLane (dryValue[l / 2], l % 2, dry.delay<dryDelayLength> (l, v));
            if (needleSource == 0)
                inputMeter = std::max (inputMeter, std::fabs (v) * meterScale);

            if (hasKeyInputs)
                DSP::setLane (keyIn[l / 2], l % 2, sanitise ((double) keyInput[l][s]));
        }

        // Oversampling: the input gain into the amplifier's level, interpolated to F
        // phases. An external key always enters its history, so switching the key on
        // finds it filled.
        const double scale = S[inputGain];
        Lanes U[groups][phases], K[groups][phases];

        for (int g = 0; g < G; ++g)
        {
            oversampler.pushInput (g, input[g] * scale * inputScale);
#if QLM_HAS_WIDE_VECTORS
            if constexpr (Wide)
                oversampler.interpolateWide<F> (g, U[g]);
            else
#endif
                oversampler.interpolate<F> (g, U[g]);

            if (hasKeyInputs)
            {
                oversampler.pushInput (maxGroups + g, keyIn[g] * scale * inputScale);
#if QLM_HAS_WIDE_VECTORS
                if constexpr (Key && Wide)
                    oversampler.interpolateWide<F> (maxGroups + g, K[g]);
                else
#endif
                if constexpr (Key)
                    oversampler.interpolate<F> (maxGroups + g, K[g]);
            }
            else if constexpr (Key)
            {
                for (int p = 0; p < F; ++p)
                    K[g][p] = U[g][p];
            }
        }
        oversampler.advanceInput();

        // Amplifier: one FET gain per channel and sample, from the control voltages the
        // previous sample left. The gain-reduction meter reads the deepest reduction.
        // The deepest reduction divides once: dividing by the positive idle gain keeps
        // the order of finite gains, so the smallest quotient is the smallest gain's.
        double minGain = idleGain;

        for (int g = 0; g < G; ++g)
        {
            const Lanes sum = autoVoltageIdle ? pairOf (cvState[g]) : pairOf (cvState[g] + autoCvState[g]);
            const Lanes gain = Plovex::fetGain (sum);

            for (int lane = 0; lane < 2; ++lane)
                if (2 * g + lane < active)
                    minGain = std::min (minGain, DSP::lane (gain, lane));

            amplify<F> (U[g], gain, amp, ampState[g]);
            if constexpr (Key)
                amplify<F> (K[g], gain, amp, keyAmpState[g]);
        }

        // Key and link: the detector hears its own channel's amplifier or the external
        // key's copy; the link mixes in the mean of all channels (summed in channel order).
        Lanes D[groups][phases];
        Lanes linkMean[phases];

        for (int g = 0; g < G; ++g)
            for (int p = 0; p < F; ++p)
            {
                if constexpr (Key)
                    D[g][p] = fullKey ? U[g][p] + (K[g][p] - U[g][p]) : U[g][p] + (K[g][p] - U[g][p]) * S[externalKey];
                else
                    D[g][p] = U[g][p];
            }

        for (int p = 0; p < F; ++p)
        {
            if constexpr (G == 1)
            {
                // The pair's sum in both lanes, l + r and r + l: the value of (0 + l) + r,
                // with one addition less in the feedback loop.
                const Lanes weighted = D[0][p] * linkWeight[0];
                linkMean[p] = weighted + DSP::swapLanes (weighted);
            }
            else
            {
                double mean = 0.0;
                for (int g = 0; g < G; ++g)
                {
                    const Lanes weighted = D[g][p] * linkWeight[g];
                    mean = mean + weighted[0];
                    mean = mean + weighted[1];
                }
                linkMean[p] = broadcast (mean);
            }
        }

        // Waveshaper polynomial: independent of the feedback loop, two phases at a
        // time in wide registers.
        Lanes O[groups][phases];

        for (int g = 0; g < G; ++g)
        {
#if QLM_HAS_WIDE_VECTORS
            if constexpr (Wide && F >= 2)
            {
                const DSP::Quad wideLow = DSP::join (low, low), wideHigh = DSP::join (high, high);
                for (int p = 0; p < F; p += 2)
                {
                    const DSP::Quad y = polynomialWide (DSP::join (U[g][p], U[g][p + 1]), shaper, wideLow, wideHigh);
                    O[g][p] = DSP::lowHalf (y);
                    O[g][p + 1] = DSP::highHalf (y);
                }
            }
            else
#endif
            {
                for (int p = 0; p < F; ++p)
                    O[g][p] = polynomial (U[g][p], shaper, low, high);
            }
        }

        // Detector and DC blocker, phase by phase: the detector's feedback chain and
        // the blocker's independent work interleave.
        const DetectorControls detector { S[link],       S[sidechainB0],    S[sidechainB1], S[sidechainA1],
                                          S[ratioSend],  S[ratioBias],      S[attackRate],  S[autoAttackRate],
                                          S[releaseRate], S[autoReleaseRate] };

        for (int g = 0; g < G; ++g)
        {
            Lanes highPass = highPassState[g];
            VoltagePair<Wide> cv = cvState[g], autoCv = autoCvState[g];
            Lanes blocked = dcBlockState[g];

            const auto phaseLoop = [&] (auto withAuto, auto withFullLink)
            {
                constexpr bool Auto = decltype (withAuto)::value;
                constexpr bool FullLink = decltype (withFullLink)::value;
                for (int p = 0; p < F; ++p)
                {
#if QLM_HAS_WIDE_VECTORS
                    if constexpr (Wide)
                        detectWide<Auto, FullLink> (D[g][p], linkMean[p], detector, highPass, cv, autoCv);
                    else
#endif
                        detect<Auto, FullLink> (D[g][p], linkMean[p], detector, highPass, cv, autoCv);
                    O[g][p] = blockDc (O[g][p], dc, blocked);
                }
            };
            if (autoVoltageIdle)
                fullLink ? phaseLoop (std::false_type {}, std::true_type {}) : phaseLoop (std::false_type {}, std::false_type {});
            else
                fullLink ? phaseLoop (std::true_type {}, std::true_type {}) : phaseLoop (std::true_type {}, std::false_type {});

            highPassState[g] = highPass;
            cvState[g] = cv;
            autoCvState[g] = autoCv;
            dcBlockState[g] = blocked;
        }

        const double minRatio = std::min (1.0, minGain / idleGain);
        lastMinGainRatio = minRatio;
        const double reductionMeter = std::min (1.0, 0.7 * minRatio);

        // Decimation, output stage, then mix and power: the wet signal against the dry
        // delay, and the in-line power switch crossfading to dry.
        const double outGain = S[outputGain], wetAmount = S[mix], powerAmount = S[power];
        double results[laneCount];

        for (int g = 0; g < G; ++g)
        {
            Lanes decimated;
#if QLM_HAS_WIDE_VECTORS
            if constexpr (Wide)
                decimated = oversampler.decimateWide<F> (g, O[g]);
            else
#endif
                decimated = oversampler.decimate<F> (g, O[g]);

            const Lanes y = decimated / inputScale;
            const Lanes h = transform (y, out, outState[g], fluxState[g], inverseSampleRate, fluxRate, fluxLeak);

            const Lanes wet = h * makeupGain * outGain;
            const Lanes mixed = dryValue[g] + (wet - dryValue[g]) * wetAmount;
            const Lanes result = dryValue[g] + (mixed - dryValue[g]) * powerAmount;

            for (int lane = 0; lane < 2; ++lane)
            {
                const int l = 2 * g + lane;
                if (l < active)
                {
                    if (needleSource == 2)
                        outputMeter = std::max (outputMeter, std::fabs (DSP::lane (mixed, lane)) * meterScale);
                    if (direct)
                        directOutput[l][s] = (Sample) DSP::lane (result, lane);
                    else
                        results[l] = DSP::lane (result, lane);
                }
            }
        }
        oversampler.advanceOutput<F>();
        if (! direct)
            writeOutputs (outputs, s, results);

        // Needle.
        ballistics.update (needleSource == 1 ? reductionMeter : needleSource == 0 ? inputMeter : outputMeter);
    }

    for (std::size_t g = 0; g < groups; ++g)
    {
        amplifierState[g][0] = ampState[g][0];
        amplifierState[g][1] = ampState[g][1];
        amplifierState[maxGroups + g][0] = keyAmpState[g][0];
        amplifierState[maxGroups + g][1] = keyAmpState[g][1];
        sidechainState[g] = highPassState[g];
        controlVoltage[g] = pairOf (cvState[g]);
        autoControlVoltage[g] = pairOf (autoCvState[g]);
        dcState[g] = dcBlockState[g];
        flux[g] = fluxState[g];
        outputState[g] = outState[g];
    }

    needleBallistics = ballistics;
    minGainRatio = lastMinGainRatio;
    needle.store (needleBallistics.latest, std::memory_order_relaxed);
}

template <typename Sample>
void PlovexDsp::processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    if (processedChannels == 0)
    {
        clearOutputs (numSamples, outputs);
        return;
    }

    // The same dry line and the same routing as the processed path, so that
    // switching bypass stays sample-aligned on every layout.
    delayExtraChannels (numSamples, inputs, outputs);

    for (int s = 0; s < numSamples; ++s)
    {
        double delayed[maxProcessedChannels];
        for (int c = 0; c < processedChannels; ++c)
            delayed[c] = dryDelay->delay (c, sanitise ((double) inputs[c][s]));
        writeOutputs (outputs, s, delayed);
    }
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
    if (index != 0 || ! powerOn)
        return 0.0;

    return (double) (float) std::clamp (needle.load (std::memory_order_relaxed), 0.0, 1.0);
}

double PlovexDsp::getHostMeterValue (int index)
{
    if (index != 0 || ! powerOn)
        return 0.0;

    return (double) (1.0f - (float) minGainRatio);
}
} // namespace QLM
