#include "PlovexDsp.h"

#include "../dsp/ChebyWaveshaper.h"
#include "../dsp/FlushToZero.h"
#include "PlovexControls.h"
#include "PlovexFetAmpTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace QLM
{
using DSP::broadcast;
using DSP::Lanes;
using DSP::laneMax;
using DSP::laneMin;

namespace
{
constexpr double inputScale = 8.701429844;   // level into the amplifier model
constexpr double meterScale = 5.011872336;   // +14 dB: VU reference for the needle
constexpr double fluxRateConstant = 7.074333206504065;

// Gains of the detector's two rectifier paths.
constexpr double GPOS = 8.413951416451951;
constexpr double GNEG = -9.120108393559097;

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
inline double sanitise (double v) noexcept
{
    constexpr double limit = (double) FLT_MAX;
    if (std::fabs (v) <= limit)
        return v;
    return std::isfinite (v) ? std::copysign (limit, v) : 0.0;
}

/** FET gain for a control-voltage sum: the curve G read with linear interpolation. */
inline double fetGainFor (double controlVoltageSum) noexcept
{
    const double* curve = Plovex::FETAMPTABLE + 1;
    const double u = (controlVoltageSum - 1.0) * 0.5 + 0.5;
    const double position = u > 1.0 ? 2047.0 : std::max (0.0, u) * 2047.0;
    const int n = (int) position;
    const double phi = position - n;
    const int m = std::min (n, 2046);
    return curve[n] + (curve[m + 1] - curve[n]) * phi;
}
} // namespace

PlovexDsp::PlovexDsp (BaseProcessor& owner)
    : BaseDsp (owner),
      dryDelay (new DSP::CircularBuffer())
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
    for (int n = 0; n < smoothedCount; ++n)
        smoothed[n] = targets[n];
    startFromTargets = rebuild;

    oversampler.clear();
    dryDelay->clear();
    minGainRatio = 1.0;
    resetChannelStates();
    settleToRest();

    const double rest = meterMode == 1 ? 0.7 : 0.0;
    for (auto& h : needleHistory)
        h = rest;
    needle.store (rest, std::memory_order_relaxed);
}

void PlovexDsp::setDefaults()
{
    const double oversampledRate = oversampling * designRate;

    smoothingCoefficient = 1.0 - std::exp (-1.0 / (0.05 * designRate));
    inverseSampleRate = 1.0 / designRate;
    amplifierFilter = DSP::shelfAndLowPass (623.1, 1.083, 29500.0, oversampledRate);

    DSP::chebyWaveshaper (shaperOrder, shaperCoefficients, HARMONICS, shaperScale);
    DSP::chebyLimits (shaperOrder, shaperCoefficients, &shaperLow, &shaperHigh);

    dcBlocker = DSP::firstOrderHighPass (11.35, oversampledRate);
    idleGain = 8.511380382;
    makeupGain = 31.622776601683793;
    fluxLeak = 1.0 - std::exp (-1.0 / (2.0 * designRate));
    // Designed for the oversampled rate but run once per base-rate sample: its corner
    // lies at 3.53 Hz divided by the oversampling factor.
    outputFilter = DSP::firstOrderHighPass (3.53, oversampledRate);
    fluxRate = fluxRateConstant;

    powerOn = true;
    attack = 0.5;
    release = 0.5;
    autoFast = false;
    externalKeyOn = false;

    targets[power] = 1.0;
    targets[inputGain] = 0.06287818820782809;
    const auto ratio = Plovex::ratioNetwork (1);
    targets[ratioSend] = ratio.send;
    targets[ratioBias] = ratio.bias;
    updateTimeConstants();
    targets[outputGain] = 0.06287818820782809;
    targets[link] = 1.0;
    targets[externalKey] = 0.0;
    targets[mix] = 1.0;

    needleFilter = DSP::secondOrderLowPass (2.0, 0.45, designRate);
    setSidechainCutoff (Plovex::cutoffTaper (0.0));
    meterMode = 1;
}

void PlovexDsp::updateTimeConstants() noexcept
{
    const auto t = Plovex::timeConstants (attack, release, autoFast, oversampling * designRate);
    targets[attackRate] = t.attackRate;
    targets[autoAttackRate] = t.autoAttackRate;
    targets[releaseRate] = t.releaseRate;
    targets[autoReleaseRate] = t.autoReleaseRate;
}

void PlovexDsp::setSidechainCutoff (double frequency) noexcept
{
    const auto c = DSP::firstOrderHighPass (frequency, oversampling * designRate);
    targets[sidechainB0] = c.b0;
    targets[sidechainB1] = c.b1;
    targets[sidechainA1] = c.a1;
    targets[sidechainB2] = c.b2;
    targets[sidechainA2] = c.a2;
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
    if (index < 0 || index >= numParameters || ! std::isfinite (value))
        return;

    const auto v = static_cast<double> (value);

    switch (index)
    {
        case 0: powerOn = v > 0.5; targets[power] = powerOn ? 1.0 : 0.0; break;
        case 1: targets[link] = v >= 0.5 ? 1.0 : 0.0; break;
        case 2: externalKeyOn = v > 0.5; targets[externalKey] = externalKeyOn ? 1.0 : 0.0; break;
        case 3: autoFast = v > 0.5; updateTimeConstants(); break;
        case 4:
        {
            const auto ratio = Plovex::ratioNetwork ((int) std::clamp (v, 0.0, 5.0));
            targets[ratioSend] = ratio.send;
            targets[ratioBias] = ratio.bias;
            break;
        }
        case 5: meterMode = (int) std::clamp (v, 0.0, 2.0); break;
        case 6: targets[inputGain] = Plovex::gainTaper (v); break;
        case 7: targets[outputGain] = Plovex::gainTaper (v); break;
        // The timing network is only defined for knob positions 0 .. 1.
        case 8: attack = std::clamp (v, 0.0, 1.0); updateTimeConstants(); break;
        case 9: release = std::clamp (v, 0.0, 1.0); updateTimeConstants(); break;
        case 10: setSidechainCutoff (Plovex::cutoffTaper (v)); break;
        case 11: targets[mix] = v; break;
        default: break;
    }
}

//==============================================================================
inline void PlovexDsp::smoothControls() noexcept
{
    for (int n = 0; n < smoothedCount; ++n)
        smoothed[n] = smoothed[n] + (targets[n] - smoothed[n]) * smoothingCoefficient;
}

inline void PlovexDsp::updateNeedle (double source, double* h, double& latest) const noexcept
{
    const auto& c = needleFilter;
    const double x = std::fabs (source);
    const double y = c.b0 * x + c.b1 * h[0] + c.b2 * h[1] - c.a1 * h[2] - c.a2 * h[3];
    h[3] = h[2];
    h[2] = std::clamp (y, 0.0, 1.0);
    h[1] = h[0];
    h[0] = x;
    latest = y;
}

template <typename Sample>
void PlovexDsp::process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    if (numSamples <= 0)
        return;

    const DSP::ScopedFlushToZero flushToZero;

    // What reached the engine since the preparation takes effect at once: a project
    // load or an offline render starts with the user's settings, not with a glide
    // from the defaults the rebuild left.
    if (startFromTargets)
    {
        for (int n = 0; n < smoothedCount; ++n)
            smoothed[n] = targets[n];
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
        externalKeyOn ? run<F, 2, true> (numSamples, inputs, outputs)                            \
                      : run<F, 2, false> (numSamples, inputs, outputs);                          \
    else                                                                                         \
        externalKeyOn ? run<F, 1, true> (numSamples, inputs, outputs)                            \
                      : run<F, 1, false> (numSamples, inputs, outputs);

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
    double latest = 0.0;

    for (int s = 0; s < numSamples; ++s)
    {
        smoothControls();
        minGainRatio = 1.0;
        updateNeedle (sources[meterMode], needleHistory, latest);
    }

    needle.store (latest, std::memory_order_relaxed);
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
inline void PlovexDsp::writeOutputs (Sample* const* outputs, int s, const double* values) const noexcept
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
void PlovexDsp::run (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    constexpr int lanes = 2 * G;
    constexpr auto laneCount = static_cast<std::size_t> (lanes);
    constexpr auto groups = static_cast<std::size_t> (G);
    constexpr auto phases = static_cast<std::size_t> (F);
    const int active = processedChannels;

    // Where each lane reads and writes; lanes without a channel read silence.
    const Sample* mainInput[laneCount] {};
    const Sample* keyInput[laneCount] {};
    Lanes linkWeight[groups] {};
    const double inverseChannels = 1.0 / active;

    for (int l = 0; l < lanes; ++l)
    {
        if (l >= active)
            continue;

        mainInput[l] = inputs[l];
        // The external key of channel l is sidechain channel l; a narrower sidechain
        // bus keys the remaining channels from its last channel.
        if (hasKeyInputs)
            keyInput[l] = inputs[mainInputs + std::min (l, sidechainInputs - 1)];
        DSP::setLane (linkWeight[l / 2], l % 2, inverseChannels);
    }

    const auto amp = amplifierFilter;
    const auto dc = dcBlocker;
    const auto out = outputFilter;
    const double* c = shaperCoefficients;
    const Lanes low = broadcast (shaperLow), high = broadcast (shaperHigh);
    double** dry = dryDelay->data;
    int* dryPositions = dryDelay->positions;

    double needleState[4] = { needleHistory[0], needleHistory[1], needleHistory[2], needleHistory[3] };
    double latestNeedle = needle.load (std::memory_order_relaxed);
    double lastMinGainRatio = minGainRatio;

    for (int s = 0; s < numSamples; ++s)
    {
        // 1. Controls glide toward their targets.
        smoothControls();
        const double* S = smoothed;

        // 2.-3. Dry path, input meter and input scaling.
        double meters[3] = { 0.0, 1.0, 0.0 };
        Lanes input[groups] {}, dryValue[groups] {}, keyIn[groups] {};

        for (int l = 0; l < lanes; ++l)
        {
            if (mainInput[l] == nullptr)
                continue;

            const double v = sanitise ((double) mainInput[l][s]);
            DSP::setLane (input[l / 2], l % 2, v);

            const int p = dryPositions[l];
            DSP::setLane (dryValue[l / 2], l % 2, dry[l][p]);
            dry[l][p] = v;
            dry[l][p + dryDelayLength] = v;
            dryPositions[l] = p + 1 == dryDelayLength ? 0 : p + 1;

            meters[0] = std::max (meters[0], std::fabs (v) * meterScale);

            if (hasKeyInputs)
                DSP::setLane (keyIn[l / 2], l % 2, sanitise ((double) keyInput[l][s]));
        }

        // 4. Interpolation (key inputs always enter their history).
        const double scale = S[inputGain];
        Lanes U[groups][phases], K[groups][phases];

        for (int g = 0; g < G; ++g)
        {
            oversampler.pushInput (g, input[g] * scale * inputScale);
            oversampler.interpolate<F> (g, U[g]);

            if (hasKeyInputs)
            {
                oversampler.pushInput (maxGroups + g, keyIn[g] * scale * inputScale);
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

        // 5.1 Amplifier: one FET gain per channel and sample, from the control
        // voltages the previous sample left.
        Lanes D[groups][phases];
        Lanes gain[groups];
        double linkMean[phases] {};
        double minRatio = 1.0;

        for (int g = 0; g < G; ++g)
        {
            const Lanes sum = controlVoltage[g] + autoControlVoltage[g];
            gain[g] = Lanes { fetGainFor (sum[0]), fetGainFor (sum[1]) };

            for (int lane = 0; lane < 2; ++lane)
                if (2 * g + lane < active)
                    minRatio = std::min (minRatio, DSP::lane (gain[g], lane) / idleGain);

            Lanes z1 = amplifierState[g][0], z2 = amplifierState[g][1];
            Lanes k1 = amplifierState[maxGroups + g][0], k2 = amplifierState[maxGroups + g][1];

            for (int p = 0; p < F; ++p)
            {
                const Lanes x = U[g][p] * gain[g];
                const Lanes a = amp.b0 * x + z1;
                z1 = amp.b1 * x - amp.a1 * a + z2;
                z2 = amp.b2 * x - amp.a2 * a;
                U[g][p] = a;

                if constexpr (Key)
                {
                    const Lanes xk = K[g][p] * gain[g];
                    const Lanes ak = amp.b0 * xk + k1;
                    k1 = amp.b1 * xk - amp.a1 * ak + k2;
                    k2 = amp.b2 * xk - amp.a2 * ak;
                    D[g][p] = a + (ak - a) * S[externalKey];
                }
                else
                {
                    D[g][p] = a;
                }
            }

            amplifierState[g][0] = z1;
            amplifierState[g][1] = z2;
            if constexpr (Key)
            {
                amplifierState[maxGroups + g][0] = k1;
                amplifierState[maxGroups + g][1] = k2;
            }
        }

        // Link: the mean detector signal of all channels, summed in channel order.
        for (int p = 0; p < F; ++p)
            for (int g = 0; g < G; ++g)
            {
                const Lanes weighted = D[g][p] * linkWeight[g];
                linkMean[p] = linkMean[p] + weighted[0];
                linkMean[p] = linkMean[p] + weighted[1];
            }

        // 5.2 Detector, waveshaper and DC blocker per oversampled phase.
        const double sb0 = S[sidechainB0], sb1 = S[sidechainB1], sa1 = S[sidechainA1];
        const double send = S[ratioSend], bias = S[ratioBias];
        const double charge = S[attackRate], autoCharge = S[autoAttackRate];
        const double discharge = S[releaseRate], autoDischarge = S[autoReleaseRate];
        const double linkAmount = S[link];
        Lanes O[groups][phases];

        for (int g = 0; g < G; ++g)
        {
            Lanes key = sidechainState[g], cv = controlVoltage[g], autoCv = autoControlVoltage[g];
            Lanes dcz = dcState[g];

            for (int p = 0; p < F; ++p)
            {
                const Lanes x = D[g][p] + (broadcast (linkMean[p]) - D[g][p]) * linkAmount;
                const Lanes a = sb0 * x + key;
                key = sb1 * x - sa1 * a;

                const Lanes v = a * send;
                const Lanes present = cv + autoCv;
                const Lanes drive = Plovex::diode (v * GPOS + bias - present) + Plovex::diode (v * GNEG + bias - present);
                const Lanes nextCv = cv + charge * drive - discharge * cv;
                autoCv = autoCv + autoCharge * drive - autoDischarge * autoCv;
                cv = nextCv;

                const Lanes y0 = laneMin (laneMax (U[g][p], low), high);
                const Lanes y2 = y0 * y0;
                const Lanes y4 = y2 * y2;
                const Lanes y = ((c[0] + c[1] * y0) + y2 * (c[2] + c[3] * y0))
                                + y4 * ((c[4] + c[5] * y0) + y2 * (c[6] + c[7] * y0));

                const Lanes z = dc.b0 * y + dcz;
                dcz = dc.b1 * y - dc.a1 * z;
                O[g][p] = z;
            }

            sidechainState[g] = key;
            controlVoltage[g] = cv;
            autoControlVoltage[g] = autoCv;
            dcState[g] = dcz;
        }

        lastMinGainRatio = minRatio;
        meters[1] = std::min (meters[1], 0.7 * minRatio);

        // 5.3-5.4 Decimation, output transformer, gain, mix and power.
        const double outGain = S[outputGain], wetAmount = S[mix], powerAmount = S[power];
        double results[laneCount];

        for (int g = 0; g < G; ++g)
        {
            const Lanes y = oversampler.decimate<F> (g, O[g]) / inputScale;

            const Lanes q = flux[g];
            const Lanes q2 = q * q;
            const Lanes q4 = q2 * q2;
            const Lanes v = (1.0 - q4 * q4) * y;
            const Lanes h = out.b0 * v + outputState[g];
            outputState[g] = out.b1 * v - out.a1 * h;
            flux[g] = laneMin (laneMax (q + h * inverseSampleRate * fluxRate - fluxLeak * q, broadcast (-1.0)),
                               broadcast (1.0));

            const Lanes wet = h * makeupGain * outGain;
            const Lanes mixed = dryValue[g] + (wet - dryValue[g]) * wetAmount;
            const Lanes result = dryValue[g] + (mixed - dryValue[g]) * powerAmount;

            for (int lane = 0; lane < 2; ++lane)
            {
                const int l = 2 * g + lane;
                if (l < active)
                {
                    meters[2] = std::max (meters[2], std::fabs (DSP::lane (mixed, lane)) * meterScale);
                    results[l] = DSP::lane (result, lane);
                }
            }
        }
        oversampler.advanceOutput<F>();
        writeOutputs (outputs, s, results);

        // 7. Needle.
        updateNeedle (meters[meterMode], needleState, latestNeedle);
    }

    for (int i = 0; i < 4; ++i)
        needleHistory[i] = needleState[i];
    minGainRatio = lastMinGainRatio;
    needle.store (latestNeedle, std::memory_order_relaxed);
}

//==============================================================================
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
