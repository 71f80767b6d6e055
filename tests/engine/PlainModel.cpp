/*
 * Computes a block one base-rate sample at a time: glide the levels, upsample, apply a gain read
 * from the control voltages, filter, shape, decimate, then run the output stage and blend with the
 * delayed dry signal. The loop is a feedback one: processSidechain is fed the already amplified
 * signal, and the voltages it leaves behind set the gain of the next base-rate sample. Parameter
 * changes write to targets, and process moves smoothed towards them. The constructor designs
 * everything before it calls reset, which copies the finished targets and derives the rest state
 * from the shaper and filters.
 */
#include "PlainModel.h"

#include "dsp/ChebyWaveshaper.h"
#include "dsp/Oversampler.h"
#include "engine/PlovexControls.h"
#include "engine/PlovexFetAmpTable.h"

#include <algorithm>
#include <cmath>

namespace QLM::Test
{
namespace
{
// A rectifier with a rounded knee: 0 below u = 0, u * u / (2w) up to u = w, then u - w / 2. At u =
// w / 2 shifted is 0 and the result is w / 8; at u = w both upper branches give w / 2, so there is
// no step.
double diode (double u)
{
    const double w = 1.0986122886681098;
    const double shifted = u - 0.5 * w;
    if (shifted < -0.5 * w)
        return 0.0;
    if (shifted < 0.5 * w)
        return (shifted + 0.5 * w) * (shifted + 0.5 * w) * (1.0 / (2.0 * w));
    return shifted;
}

// Each value is stored twice, one length apart, so a run of length values can be read without
// wrapping. With length 33 and position 32, x goes to slots 32 and 65 and the position returns to
// 0. Afterwards the position marks the oldest value, the next to be overwritten.
void push (DSP::CircularBuffer& b, int c, double x)
{
    const int p = b.positions[c];
    b.data[c][p] = x;
    b.data[c][p + b.length] = x;
    b.positions[c] = p + 1 == b.length ? 0 : p + 1;
}

/** The value pushed t pushes ago, t = 0 .. length - 1, read after a push. */
double ago (const DSP::CircularBuffer& b, int c, int t)
{
    // With length 33 and position 0 the newest value is in slot 32; t = 32 then reads index 33,
    // the second copy of slot 0, which is the oldest.
    const int newest = b.positions[c] == 0 ? b.length - 1 : b.positions[c] - 1;
    return b.data[c][newest + b.length - t];
}
} // namespace

// P is the number of channels that are processed and written; inputs beyond P serve as keys. The
// per-channel arrays have 8 entries, and with the external key on the key filters use entries P to
// 2P - 1 of amplifierState, so P must not exceed 4 then.
PlainModel::PlainModel (double sampleRate, int numInputs, int numOutputs)
    : rate (sampleRate), in (numInputs), out (numOutputs), P (std::min (numInputs, numOutputs))
{
    DSP::Oversampler design;
    f = DSP::oversamplingFactor (rate);
    design.design (f);
    for (int p = 0; p < 4; ++p)
        for (int j = 0; j < 33; ++j)
            up[p][j] = design.upsamplerCoefficients[p][j];
    for (int t = 0; t < 129; ++t)
        dec[t] = design.decimatorCoefficients[t];

    // Set before the filter and time constant designs below, which depend on it.
    fsOS = f * rate;
    upHistory = upHistory->realloc (in, 33);
    downHistory = downHistory->realloc (P, 32 * f + 1);
    dryDelay = dryDelay->realloc (P, 32);

    // A one-pole step with a 50 ms time constant. At 48000 Hz k is about 0.000417, and after 2400
    // samples exp(-1) of the distance remains.
    k = 1.0 - std::exp (-1.0 / (0.05 * rate));
    inverseRate = 1.0 / rate;
    amp = DSP::shelfAndLowPass (623.1, 1.083, 29500.0, fsOS);
    const double harmonics[8] = { 0, 7.943282347242816, 0.01548816618912481, -0.006237348354824191,
                                  0.0002089296130854041, -0.0012589254117941675, 0.0001757923613958693,
                                  -0.0010839269140212038 };
    DSP::chebyWaveshaper (7, shaper, harmonics, 8.7);
    DSP::chebyLimits (7, shaper, &shaperLow, &shaperHigh);
    dcBlocker = DSP::firstOrderHighPass (11.35, fsOS);
    fluxLeak = 1.0 - std::exp (-1.0 / (2.0 * rate));
    // Designed for the oversampled rate but run once per base-rate sample in process, which puts
    // the effective corner at 3.53 / f Hz.
    outputFilter = DSP::firstOrderHighPass (3.53, fsOS);
    needleFilter = DSP::secondOrderLowPass (2.0, 0.45, rate);

    targets[0] = 1;
    targets[1] = targets[13] = 0.06287818820782809;
    // The high-pass is first order, so the second-order entries 5 and 6 stay at 0.
    const auto hp = DSP::firstOrderHighPass (7.5, fsOS);
    targets[2] = hp.b0;
    targets[3] = hp.b1;
    targets[4] = hp.a1;
    targets[7] = Plovex::ratioNetwork (1).send;
    targets[8] = Plovex::ratioNetwork (1).bias;
    designTimeConstants();
    targets[14] = 1;
    targets[16] = 1;
    reset();
}

PlainModel::~PlainModel()
{
    delete upHistory;
    delete downHistory;
    delete dryDelay;
}

// Derives the four rates together from attack, release and autoFast, so a caller must store its
// new value in the member before calling.
void PlainModel::designTimeConstants()
{
    const auto t = Plovex::timeConstants (attack, release, autoFast, fsOS);
    targets[9] = t.attackRate;
    targets[10] = t.autoAttackRate;
    targets[11] = t.releaseRate;
    targets[12] = t.autoReleaseRate;
}

void PlainModel::reset()
{
    // Copying the targets removes any glide in progress; the first block starts on the final
    // values.
    std::copy (targets, targets + 17, smoothed);
    upHistory->clear();
    downHistory->clear();
    dryDelay->clear();
    minGainRatio = 1.0;
    for (int i = 0; i < 8; ++i)
    {
        amplifierState[i][0] = amplifierState[i][1] = 0;
        dcState[i] = sidechainState[i] = cv[i] = autoCv[i] = flux[i] = outputState[i] = 0;
        // The table's value at zero control voltage, and also the divisor in process that makes
        // the gain ratio 1 at rest.
        fetGain[i] = 8.511380382;
    }
    // Silence through the waveshaper is a constant; the DC blocker starts where long
    // silence would have left it, passing that constant as 0.
    const double restInput = std::clamp (0.0, shaperLow, shaperHigh);
    double rest = shaper[0], power = 1;
    for (int j = 1; j < 8; ++j)
    {
        power *= restInput;
        rest += shaper[j] * power;
    }
    // The blocker outputs b0 * y + state, so this state cancels the shaper's constant: b0 * rest -
    // b0 * rest = 0. A first-order high-pass has b1 = -b0, so the next state is the same value
    // again and silence stays at 0.
    std::fill (dcState, dcState + 8, -dcBlocker.b0 * rest);
    needle = meterMode == 1 ? 0.7 : 0.0;
    // Past inputs and past outputs get the same value, which is the steady state of a low-pass
    // with unity gain at DC, so the needle does not move at the start.
    std::fill (needleHistory, needleHistory + 4, needle);
}

// Levels and rates glide, as only their targets change here. powerOn, externalKeyOn and meterMode
// take effect at once. Other indices are ignored.
void PlainModel::parameterChanged (int index, float value)
{
    switch (index)
    {
        case 0: powerOn = value > 0.5f; targets[0] = powerOn ? 1 : 0; break;
        // Link turns on at exactly 0.5, unlike the other switches here, which need more than 0.5.
        case 1: targets[14] = value >= 0.5f ? 1 : 0; break;
        case 2: externalKeyOn = value > 0.5f; targets[15] = externalKeyOn ? 1 : 0; break;
        case 3: autoFast = value > 0.5f; designTimeConstants(); break;
        case 4:
            // Clamped first, then truncated: 4.9 selects ratio 4 and -3 selects 0.
            targets[7] = Plovex::ratioNetwork ((int) std::clamp (value, 0.0f, 5.0f)).send;
            targets[8] = Plovex::ratioNetwork ((int) std::clamp (value, 0.0f, 5.0f)).bias;
            break;
        case 5: meterMode = (int) std::clamp (value, 0.0f, 2.0f); break;
        case 6: targets[1] = Plovex::gainTaper (value); break;
        case 7: targets[13] = Plovex::gainTaper (value); break;
        case 8: attack = value; designTimeConstants(); break;
        case 9: release = value; designTimeConstants(); break;
        case 10:
        {
            const auto hp = DSP::firstOrderHighPass (Plovex::cutoffTaper (value), fsOS);
            targets[2] = hp.b0;
            targets[3] = hp.b1;
            targets[4] = hp.a1;
            break;
        }
        case 11: targets[16] = value; break;
        default: break;
    }
}

// Advances the control voltages of channel i by one oversampled step: high-pass the detector
// signal, scale it, rectify both polarities and charge the two voltages from the sum.
void PlainModel::processSidechain (double x, int i)
{
    const double* S = smoothed;
    const double a = S[2] * x + sidechainState[i];
    sidechainState[i] = S[3] * x - S[4] * a;
    const double v = a * S[7];
    // The present voltage is subtracted inside both diodes, so the drive shrinks as the voltages
    // rise. It is the voltage from before this step; nothing is solved iteratively.
    const double present = cv[i] + autoCv[i];
    const double dp = diode (v * 8.413951416451951 + S[8] - present);
    const double dn = diode (v * -9.120108393559097 + S[8] - present);
    const double drive = dp + dn;
    const double oldCv = cv[i], oldAuto = autoCv[i];
    cv[i] = oldCv + S[9] * drive - S[11] * oldCv;
    // With auto-fast off the targets are attack 0 and release 1, so once the glide has settled
    // this gives old + 0 - old = 0 in one step.
    autoCv[i] = oldAuto + S[10] * drive - S[12] * oldAuto;
}

void PlainModel::process (std::vector<std::vector<double>>& channels, int numSamples)
{
    const double* G = Plovex::FETAMPTABLE + 1;
    const double* S = smoothed;

    for (int s = 0; s < numSamples; ++s)
    {
        for (int n = 0; n < 17; ++n)
            smoothed[n] = smoothed[n] + (targets[n] - smoothed[n]) * k;

        // M holds the three meter sources: input peak, gain reduction and output peak. The middle
        // one starts at 1 and keeps that value when P is 0.
        double M[3] = { 0, 1, 0 }, L[4] = {}, dry[8] {}, U[8][4] {}, D[8][4] {}, O[8][4] {}, Y[8] {};
        minGainRatio = 1;

        for (int i = 0; i < P; ++i)
        {
            const double v = channels[(size_t) i][(size_t) s];
            // Read before the push: the slot about to be overwritten holds the sample from 32
            // pushes ago, which is the dry path's latency.
            dry[i] = dryDelay->data[i][dryDelay->positions[i]];
            push (*dryDelay, i, v);
            M[0] = std::max (M[0], std::fabs (v) * 5.011872336);
        }

        for (int i = 0; i < in; ++i)
        {
            const double x = channels[(size_t) i][(size_t) s] * S[1] * 8.701429844;
            push (*upHistory, i, x);
            for (int p = 0; p < f; ++p)
            {
                double sum = 0;
                for (int j = 0; j < 33; ++j)
                    sum += up[p][j] * ago (*upHistory, i, j);
                U[i][p] = sum;
            }
        }

        if (P > 0)
        {
            for (int i = 0; i < P; ++i)
            {
                // Key of channel i: input P + i, else the sidechain's last channel, else itself.
                const int keySource = in > P ? std::min (P + i, in - 1) : i;
                // Copied because a channel that keys itself has U[i][p] overwritten with the
                // amplified value before its key is used.
                double key[4];
                for (int p = 0; p < f; ++p)
                    key[p] = U[keySource][p];

                // Maps a voltage sum of 0 to 2 onto the curve. A sum of 0.5 gives u = 0.25 and pos
                // = 511.75, so the gain lies three quarters of the way from G[511] to G[512].
                const double u = (cv[i] + autoCv[i] - 1) * 0.5 + 0.5;
                const double pos = u > 1 ? 2047 : std::max (0.0, u) * 2047;
                const int n = (int) pos;
                const double phi = pos - n;
                // Keeps the upper index inside the curve. At n = 2047, m + 1 is 2047 too, so the
                // difference is 0 and the last entry is returned.
                const int m = std::min (n, 2046);
                const double g = G[n] + (G[m + 1] - G[n]) * phi;
                fetGain[i] = g;

                for (int p = 0; p < f; ++p)
                {
                    const double x = U[i][p] * g;
                    const double a = amp.b0 * x + amplifierState[i][0];
                    amplifierState[i][0] = amp.b1 * x - amp.a1 * a + amplifierState[i][1];
                    amplifierState[i][1] = amp.b2 * x - amp.a2 * a;
                    U[i][p] = a;

                    double det = a;
                    if (externalKeyOn)
                    {
                        const double xk = key[p] * g;
                        double* z = amplifierState[P + i];
                        const double ak = amp.b0 * xk + z[0];
                        z[0] = amp.b1 * xk - amp.a1 * ak + z[1];
                        z[1] = amp.b2 * xk - amp.a2 * ak;
                        det = a + (ak - a) * S[15];
                    }
                    D[i][p] = det;
                    // The linked signal is the mean over the channels, so it is complete only
                    // after this loop; that is why the sidechain runs in a second one.
                    L[p] = L[p] + det * (1.0 / P);
                }
            }

            for (int p = 0; p < f; ++p)
                for (int i = 0; i < P; ++i)
                {
                    processSidechain (D[i][p] + (L[p] - D[i][p]) * S[14], i);
                    const double x = std::clamp (U[i][p], shaperLow, shaperHigh);
                    double y = shaper[0] + 0.0, power = 1;
                    for (int j = 1; j < 8; ++j)
                    {
                        power *= x;
                        y += shaper[j] * power;
                    }
                    const double z = dcBlocker.b0 * y + dcState[i];
                    dcState[i] = dcBlocker.b1 * y - dcBlocker.a1 * z;
                    O[i][p] = z;
                    // The curve rises slightly above its rest value near the start. Because
                    // minGainRatio begins at 1, such gains do not count as reduction.
                    minGainRatio = std::min (minGainRatio, fetGain[i] / 8.511380382);
                    M[1] = std::min (M[1], 0.7 * minGainRatio);
                }

            for (int i = 0; i < P; ++i)
            {
                const int n = 32 * f;
                const int pos = downHistory->positions[i];
                // The history is filtered before this sample's phases are pushed, so Y depends on
                // earlier samples' phases alone.
                double acc = dec[0] * downHistory->data[i][pos + n + 1];
                for (int t = 1; t <= n; ++t)
                    acc += dec[t] * downHistory->data[i][pos + n + 1 - t];
                for (int p = 0; p < f; ++p)
                    push (*downHistory, i, O[i][p]);
                Y[i] = acc / 8.701429844;
            }

            for (int i = 0; i < P; ++i)
            {
                const double q = flux[i];
                // The factor is 1 - q^8: at q = 0.5 it is still 0.996, and it falls to 0 as the
                // flux reaches 1. The clamp below keeps q within -1 to 1 and so the factor within
                // 0 to 1.
                const double v = (1 - ((q * q) * (q * q)) * ((q * q) * (q * q))) * Y[i];
                const double h = outputFilter.b0 * v + outputState[i];
                outputState[i] = outputFilter.b1 * v - outputFilter.a1 * h;
                flux[i] = std::clamp (q + h * inverseRate * 7.074333206504065 - fluxLeak * q, -1.0, 1.0);
                const double wet = h * 31.622776601683793 * S[13];
                const double mixed = dry[i] + (wet - dry[i]) * S[16];
                // The output meter reads the signal after the mix but before the power fade.
                M[2] = std::max (M[2], std::fabs (mixed) * 5.011872336);
                channels[(size_t) i][(size_t) s] = dry[i] + (mixed - dry[i]) * S[0];
            }
        }

        const double x = std::fabs (M[meterMode]);
        const auto& c = needleFilter;
        const double y = c.b0 * x + c.b1 * needleHistory[0] + c.b2 * needleHistory[1] - c.a1 * needleHistory[2]
                         - c.a2 * needleHistory[3];
        needleHistory[3] = needleHistory[2];
        // The filter feeds back the clamped reading, while needle keeps the unclamped one. The
        // older output is moved on first, or it would be lost.
        needleHistory[2] = std::clamp (y, 0.0, 1.0);
        needleHistory[1] = needleHistory[0];
        needleHistory[0] = x;
        needle = y;
    }
}
} // namespace QLM::Test
