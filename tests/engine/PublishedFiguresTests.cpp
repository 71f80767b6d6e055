// The figures the user manual prints about the sound, measured on the engine run
// alone with the manual's own signals: a 1 kHz sine at 48 kHz, Input -18 dB and
// Output -30 dB, attack and release 4 unless a row says otherwise, both channels
// alike. Each table is one of the manual's tables (or a list it prints), a row
// per printed row; the tolerance of a row follows from how the manual rounds it.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace QLM;
using namespace QLM::Harness;

namespace
{
constexpr double rate = 48000.0;
constexpr double toneHz = 1000.0;
constexpr double never = std::numeric_limits<double>::quiet_NaN();

/** The controls a measurement sets, in the manual's terms. */
struct Controls
{
    int ratio = 1;          // 0 = 1:1, 1 = 4:1, 2 = 8:1, 3 = 12:1, 4 = 20:1, 5 = All
    double inputDb = -18.0; // Output stays at -30 dB
    int attack = 4;         // knob text, 1 (slowest) to 7 (fastest)
    int release = 4;
    bool autoFast = false;
    int highPassMark = 0;   // SC HPF knob mark: 0 = 7.5 Hz ... 6 = 1000 Hz, equal steps
    bool externalKey = false;
};

/** Knob position of Input or Output for a gain in dB (-48 .. 0: eight 6 dB segments
    above the first ninth of the travel). */
float gainKnob (double dB) { return (float) ((dB + 48.0) / 54.0 + 1.0 / 9.0); }

float timeKnob (int text) { return (float) (text - 1) / 6.0f; }

double amplitudeFor (double dBFS) { return std::pow (10.0, dBFS / 20.0); }

size_t samples (double seconds) { return (size_t) std::lround (seconds * rate); }

/** A stereo engine (with a stereo sidechain bus when the key is external) that is fed
    one signal on both channels of the bus that keys it; the main bus is silent
    when the key is external. */
class Rig
{
public:
    explicit Rig (const Controls& c)
        : external (c.externalKey),
          engine (makeEngine (rate, external ? 4 : 2, 2,
                              { { Parameter::ratio, (float) c.ratio },
                                { Parameter::inputGain, gainKnob (c.inputDb) },
                                { Parameter::outputGain, gainKnob (-30.0) },
                                { Parameter::attack, timeKnob (c.attack) },
                                { Parameter::release, timeKnob (c.release) },
                                { Parameter::autoFast, c.autoFast ? 1.0f : 0.0f },
                                { Parameter::sidechainHighpass, (float) c.highPassMark / 6.0f },
                                { Parameter::externalSidechain, external ? 1.0f : 0.0f } }))
    {
    }

    /** Processes x[start .. start + n) in place (the left output replaces it). */
    void process (std::vector<double>& x, size_t start, size_t n)
    {
        for (size_t done = 0; done < n;)
        {
            const size_t count = std::min (block, n - done);
            const size_t from = start + done;
            std::copy_n (x.begin() + (long) from, count, copy.begin());
            // The other bus hears silence; the engine writes its outputs over the main
            // bus, so the silence is laid out afresh for every block.
            std::fill_n (silence[0].begin(), count, 0.0);
            std::fill_n (silence[1].begin(), count, 0.0);
            double* channels[4] = { x.data() + from, copy.data(), silence[0].data(), silence[1].data() };
            if (external)
                std::swap_ranges (channels, channels + 2, channels + 2);
            engine->processDouble ((int) count, channels, channels);
            done += count;
        }
    }

    /** The gain reduction the engine reports to the host, in dB (positive). */
    double gainReductionDb() const { return -20.0 * std::log10 (std::max (1.0 - engine->getHostMeterValue (0), 1e-12)); }

private:
    static constexpr size_t block = 512;
    bool external;
    std::unique_ptr<PlovexDsp> engine;
    std::vector<double> copy = std::vector<double> (block);
    std::vector<double> silence[2] = { copy, copy };
};

std::vector<double> toneBurst (double frequency, double dBFS, size_t begin, size_t end, size_t length)
{
    std::vector<double> x (length, 0.0);
    const auto burst = sine (frequency, amplitudeFor (dBFS), rate, (int) (end - begin));
    std::copy (burst.begin(), burst.end(), x.begin() + (long) begin);
    return x;
}

//==============================================================================
// Steady tones.

/** Level of the output after 1.5 s of a steady 1 kHz tone, from its RMS over the
    next 0.25 s (whole periods, the engine's 32 samples of latency allowed for), as
    the level of a sine with that RMS; and the gain reduction at the end. */
struct SteadyState
{
    double outputDb, gainReductionDb;
};

SteadyState steadyTone (const Controls& c, double inputDb)
{
    const size_t settle = samples (1.5), window = samples (0.25), latency = 32;
    Rig rig (c);
    auto x = sine (toneHz, amplitudeFor (inputDb), rate, (int) (settle + window + latency));
    rig.process (x, 0, x.size());

    double sum = 0.0;
    for (size_t n = settle + latency; n < x.size(); ++n)
        sum += x[n] * x[n];
    return { 10.0 * std::log10 (2.0 * sum / (double) window), rig.gainReductionDb() };
}

/** The input level (dBFS) at which `measure` first reaches `target`, by bisection in
    [low, high] where it grows with the level. */
double levelWhere (const std::function<double (double)>& measure, double target, double low, double high)
{
    for (int i = 0; i < 14; ++i)
    {
        const double mid = 0.5 * (low + high);
        (measure (mid) < target ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

//==============================================================================
// Bursts.

/** Gain reduction in dB, sample by sample, from the first sample of a 1 kHz burst at
    -6 dBFS lasting `burst` seconds, until `after` seconds after its end. */
std::vector<double> burstGainReduction (const Controls& c, double burst, double after)
{
    Rig rig (c);
    auto x = toneBurst (toneHz, -6.0, 0, samples (burst), samples (burst + after));
    std::vector<double> trace (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        rig.process (x, n, 1);
        trace[n] = rig.gainReductionDb();
    }
    return trace;
}

/** Seconds from `from` until the trace first comes `fraction` of the way from `a`
    to `b`; NaN when it never does. */
double timeToReach (const std::vector<double>& trace, size_t from, double a, double b, double fraction)
{
    const double target = a + (b - a) * fraction;
    for (size_t n = from; n < trace.size(); ++n)
        if (b > a ? trace[n] >= target : trace[n] <= target)
            return (double) (n - from) / rate;
    return never;
}

struct BurstTimes
{
    double attack63, attack90, release63, release90;
};

/** Attack: time from the burst's start to 63 % and 90 % of the gain reduction at its
    last sample. Release: time from its end until that gain reduction has fallen by
    63 % and 90 %. */
BurstTimes burstTimes (const Controls& c, double burst, double after)
{
    const auto trace = burstGainReduction (c, burst, after);
    const size_t end = samples (burst);
    const double reached = trace[end - 1];
    return { timeToReach (trace, 0, 0.0, reached, 0.63), timeToReach (trace, 0, 0.0, reached, 0.9),
             timeToReach (trace, end, reached, 0.0, 0.63), timeToReach (trace, end, reached, 0.0, 0.9) };
}

/** A figure as the manual prints it, with the unit of its last printed digit: the
    figure holds when the measured value rounds to it, so within half that unit. */
struct Printed
{
    double value, unit;
};

void expectPrinted (const std::string& row, const char* figure, double measured, Printed printed)
{
    EXPECT_NEAR (measured, printed.value, 0.5 * printed.unit)
        << row << ", " << figure << ": measured " << measured << ", the manual prints " << printed.value;
}
} // namespace

//==============================================================================
// "Ratio and All": where compression starts, the slope above the knee and the gain
// reduction for a 0 dBFS tone, per ratio. A figure marked "about" in the manual is
// printed to the whole dB, the others to the half dB.
TEST (PublishedFigures, RatioTable)
{
    // Compression "starts" where the gain reduction reaches 1 dB. The manual gives the
    // half-dB step of the plotted curve at which it first has, so the point itself
    // lies up to half a dB below the printed level: half a dB either side.
    constexpr double startsTolerance = 0.5;

    const struct Row
    {
        const char* ratio;
        int index;
        double startsAt;               // dBFS, or never
        Printed lowestSlope, steepest; // of the two 6 dB stretches -12..-6 and -6..0 dBFS
        Printed at0dBFS;               // gain reduction (dB) for a 0 dBFS tone
    } rows[] = {
        { "1:1", 0, never, { 1.0, 1.0 }, { 1.0, 1.0 }, { 0.0, 0.5 } },
        { "4:1", 1, -20.5, { 4.6, 0.1 }, { 6.0, 1.0 }, { 18.0, 0.5 } },
        { "8:1", 2, -15.5, { 12.0, 1.0 }, { 17.0, 1.0 }, { 15.5, 0.5 } },
        { "12:1", 3, -13.5, { 18.0, 1.0 }, { 23.0, 1.0 }, { 14.0, 0.5 } },
        { "20:1", 4, -11.0, { 24.0, 1.0 }, { 31.0, 1.0 }, { 12.0, 1.0 } },
        { "All", 5, -12.0, { 29.0, 1.0 }, { 30.0, 1.0 }, { 12.5, 0.5 } },
    };

    for (const auto& row : rows)
    {
        Controls c;
        c.ratio = row.index;
        const auto top = steadyTone (c, 0.0), middle = steadyTone (c, -6.0), knee = steadyTone (c, -12.0);
        const std::string name = std::string ("ratio ") + row.ratio;

        if (std::isnan (row.startsAt))
        {
            EXPECT_LT (top.gainReductionDb, 1.0) << name << ": compresses at 0 dBFS, " << top.gainReductionDb << " dB";
        }
        else
        {
            const double starts = levelWhere ([&] (double level) { return steadyTone (c, level).gainReductionDb; }, 1.0, -40.0, 0.0);
            EXPECT_NEAR (starts, row.startsAt, startsTolerance)
                << name << ", compression starts at: measured " << starts << " dBFS, the manual prints " << row.startsAt;
        }

        const double lower = 6.0 / (middle.outputDb - knee.outputDb), upper = 6.0 / (top.outputDb - middle.outputDb);
        expectPrinted (name, "the lower slope above the knee", std::min (lower, upper), row.lowestSlope);
        expectPrinted (name, "the higher slope above the knee", std::max (lower, upper), row.steepest);
        expectPrinted (name, "gain reduction (dB) for a 0 dBFS tone", top.gainReductionDb, row.at0dBFS);
    }
}

//==============================================================================
// "Attack and Release": a 300 ms burst of 1 kHz at -6 dBFS, ratio 4:1, attack and
// release set alike. The attack and the release tables come from the same bursts.
// The times are printed to two significant digits at most (0.5 ms for the fastest
// attack, the slowest release to the tenth of a second), each within half its last
// digit; the trace is read sample by sample, 0.02 ms apart.
TEST (PublishedFigures, AttackAndReleaseTables)
{
    const struct Row
    {
        int setting;
        Printed attack63, attack90;   // seconds
        Printed release63, release90; // seconds
    } rows[] = {
        { 1, { 0.004, 0.001 }, { 0.027, 0.001 }, { 0.9, 0.1 }, { 1.5, 0.1 } },
        { 4, { 0.002, 0.001 }, { 0.013, 0.001 }, { 0.33, 0.01 }, { 0.57, 0.01 } },
        { 7, { 0.0005, 0.0005 }, { 0.001, 0.001 }, { 0.080, 0.010 }, { 0.140, 0.010 } },
    };

    for (const auto& row : rows)
    {
        Controls c;
        c.attack = c.release = row.setting;
        const auto t = burstTimes (c, 0.3, 1.8);
        const std::string name = "attack and release " + std::to_string (row.setting);
        expectPrinted (name, "attack 63 % (s)", t.attack63, row.attack63);
        expectPrinted (name, "attack 90 % (s)", t.attack90, row.attack90);
        expectPrinted (name, "release 63 % (s)", t.release63, row.release63);
        expectPrinted (name, "release 90 % (s)", t.release90, row.release90);
    }
}

//==============================================================================
// "Auto Fast": at Release 4, the time to recover 63 % after bursts of three lengths
// (the same burst as above), with and without Auto Fast. Every figure there is
// "about": rounded, to the tenth of a second for the shortest burst and to the
// hundredth otherwise, so each holds within half its last digit.
TEST (PublishedFigures, AutoFastRecovery)
{
    const struct Row
    {
        double burst; // seconds
        bool autoFast;
        Printed recovery63; // seconds
    } rows[] = {
        { 0.02, true, { 0.4, 0.1 } },   { 0.3, true, { 0.48, 0.01 } },  { 1.0, true, { 0.59, 0.01 } },
        { 0.02, false, { 0.31, 0.01 } }, { 0.3, false, { 0.33, 0.01 } }, { 1.0, false, { 0.33, 0.01 } },
    };

    for (const auto& row : rows)
    {
        Controls c;
        c.autoFast = row.autoFast;
        const auto t = burstTimes (c, row.burst, 1.0);
        const std::string name = std::to_string ((int) std::lround (row.burst * 1000.0)) + " ms burst, Auto Fast "
                                 + (row.autoFast ? "on" : "off");
        expectPrinted (name, "63 % recovery (s)", t.release63, row.recovery63);
    }
}

//==============================================================================
// "SC HPF": a 6 dB per octave high-pass in front of the detector, with its knob marks
// at equal steps of the travel. How much less a low tone keys the detector is
// measured as a level: the tone's level that keys the detector as hard with the
// filter at 7.5 Hz is lower by the filter's attenuation there. Expected: a
// first-order high-pass at the mark, against one at 7.5 Hz.
TEST (PublishedFigures, SidechainHighPassKeysLowTonesLess)
{
    // Half a quarter dB: a mark off by 6 % in frequency (a twelfth of an octave) moves
    // the attenuation at the mark by 0.25 dB.
    constexpr double tolerance = 0.25;

    const struct Row
    {
        int mark;        // knob mark: 1 = 40 Hz ... 6 = 1000 Hz
        double markHz, toneHz;
        bool externalKey;
    } rows[] = {
        { 1, 40, 40, false },   { 2, 80, 80, false },   { 3, 125, 125, false }, { 4, 250, 250, false },
        { 5, 500, 500, false }, { 6, 1000, 500, false }, { 6, 1000, 250, false }, { 6, 1000, 125, false },
        { 6, 1000, 62.5, false }, { 3, 125, 62.5, true },
    };

    for (const auto& row : rows)
    {
        // The deepest gain reduction over two periods of a steady tone (Input 0 dB, 4:1),
        // so that the detector's ripple at low frequencies reads the same at any phase.
        auto keyedGainReduction = [&] (int mark, double level)
        {
            Controls c;
            c.inputDb = 0.0;
            c.highPassMark = mark;
            c.externalKey = row.externalKey;
            Rig rig (c);
            const size_t settle = samples (0.6), period = samples (1.0 / row.toneHz);
            auto x = sine (row.toneHz, amplitudeFor (level), rate, (int) (settle + 2 * period));
            rig.process (x, 0, settle);
            double deepest = 0.0;
            for (size_t n = settle; n < x.size(); ++n)
            {
                rig.process (x, n, 1);
                deepest = std::max (deepest, rig.gainReductionDb());
            }
            return deepest;
        };

        auto firstOrderDb = [&] (double cornerHz) { return 10.0 * std::log10 (1.0 + std::pow (cornerHz / row.toneHz, 2.0)); };
        const double expected = firstOrderDb (row.markHz) - firstOrderDb (7.5);

        // About 6 dB of gain reduction at the mark.
        const double level = -32.0 + expected;
        const double reduction = keyedGainReduction (row.mark, level);
        ASSERT_GT (reduction, 2.0) << "mark " << row.markHz << " Hz, " << row.toneHz << " Hz tone";
        const double asHard = levelWhere ([&] (double l) { return keyedGainReduction (0, l); }, reduction, level - 40.0, level);

        EXPECT_NEAR (level - asHard, expected, tolerance)
            << "SC HPF at its " << row.markHz << " Hz mark, a " << row.toneHz << " Hz tone" << (row.externalKey ? " on the sidechain input" : "")
            << ": keys the detector as a tone " << level - asHard << " dB lower would";
    }
}
