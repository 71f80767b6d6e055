/*
 * Feeds test tones to the engine and turns its output and meter readings into points and traces.
 * Each measurement builds a Rig, fills a buffer with a tone and has the Rig overwrite that buffer
 * with the output. Static curves run in large blocks, with a new Rig per level, and look only at
 * the end; the burst and needle measurements go one sample at a time to read a meter after each.
 * Their traces count time from the start of the tone, and crossingTime and valueAt then search
 * them.
 */
#include "Measure.h"

#include "EngineHarness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace QLM::Curves
{
namespace
{
namespace Parameter = Plovex::Parameter;

constexpr double pi = 3.141592653589793;
constexpr int blockSize = 512;

/** A stereo engine with the settings in force from its first sample (the second
    preparation copies the targets into the smoothed controls: no glide). Both
    channels carry the same signal. */
class Rig
{
public:
    // Ratio and meter mode are passed as choice indices, the other controls as 0..1 values.
    explicit Rig (const Settings& s)
        : engine (Harness::makeEngine (sampleRate, 2, 2,
                                    { { Parameter::ratio, (float) s.ratio },
                                      { Parameter::inputGain, (float) s.inputKnob },
                                      { Parameter::outputGain, (float) s.outputKnob },
                                      { Parameter::attack, (float) s.attack },
                                      { Parameter::release, (float) s.release },
                                      { Parameter::autoFast, s.autoFast ? 1.0f : 0.0f },
                                      { Parameter::meterMode, (float) s.meterMode } },
                                    blockSize))
    {
    }

    /** Processes `n` (<= blockSize) samples of `mono` in place, starting at `start`. */
    void process (std::vector<double>& mono, size_t start, int n)
    {
        // The copy must precede the call, which overwrites mono with the left output. The right
        // output is dropped. right holds 512 samples, hence the limit on n.
        std::copy (mono.begin() + (long) start, mono.begin() + (long) start + n, right.begin());
        double* channels[2] = { mono.data() + start, right.data() };
        engine->processDouble (n, channels, channels);
    }

    void processAll (std::vector<double>& mono)
    {
        for (size_t start = 0; start < mono.size(); start += blockSize)
            process (mono, start, (int) std::min<size_t> (blockSize, mono.size() - start));
    }

    // The host meter gives one minus the relative gain: a reading of 0.5 leaves 0.5, or about -6
    // dB. The floor keeps the logarithm finite, at -240 dB.
    double gainReductionDb() const
    {
        const double ratio = 1.0 - engine->getHostMeterValue (0);
        return 20.0 * std::log10 (std::max (ratio, 1.0e-12));
    }

    double needle() const { return engine->getMeterValue (0); }
    int latency() const { return engine->latency; }

private:
    std::unique_ptr<PlovexDsp> engine;
    std::vector<double> right = std::vector<double> (blockSize);
};

std::vector<double> tone (double amplitude, size_t length, size_t start = 0)
{
    std::vector<double> x (length, 0.0);
    for (size_t n = start; n < length; ++n)
        x[n] = amplitude * std::sin (2.0 * pi * toneFrequency * (double) (n - start) / sampleRate);
    return x;
}

// A sine's mean square is half its squared amplitude, so doubling it before the root gives the
// amplitude: 1.0 reads 0 dB. length must not be 0.
double levelDb (const std::vector<double>& x, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t n = start; n < start + length; ++n)
        sum += x[n] * x[n];
    return 20.0 * std::log10 (std::max (std::sqrt (2.0 * sum / (double) length), 1.0e-12));
}

// Rounds to the nearest sample, so a product just below a whole number does not lose one.
size_t samples (double seconds) { return (size_t) std::lround (seconds * sampleRate); }
} // namespace

// For -18 dB: 30 / 54 + 1/9 = 6/9, the default input knob. Results run from 1/9 at -48 dB to 1 at
// 0 dB.
double gainKnobFor (double dB) { return (std::clamp (dB, -48.0, 0.0) + 48.0) / 6.0 / 9.0 + 1.0 / 9.0; }

double timeKnobText (double knob) { return 1.0 + 6.0 * knob; }

const char* ratioName (int ratio)
{
    static const char* names[] = { "1:1", "4:1", "8:1", "12:1", "20:1", "All" };
    return names[std::clamp (ratio, 0, 5)];
}

double amplitudeFor (double dBFS) { return std::pow (10.0, dBFS / 20.0); }

std::vector<StaticPoint> staticCurve (const Settings& settings, double fromDb, double toDb, double stepDb, double settle)
{
    const size_t window = samples (0.25);
    const size_t settled = samples (settle);
    std::vector<StaticPoint> points;

    // Steps, not points: 48 dB in 0.5 dB steps is 96, and the inclusive loop yields 97 points.
    const int count = (int) std::lround ((toDb - fromDb) / stepDb);
    for (int i = 0; i <= count; ++i)
    {
        const double input = fromDb + stepDb * i;
        // A new engine per level, so no reduction carries over from the level before.
        Rig rig (settings);
        auto x = tone (amplitudeFor (input), settled + window + (size_t) rig.latency());
        rig.processAll (x);

        StaticPoint p;
        p.inputDb = input;
        const size_t start = settled + (size_t) rig.latency();
        p.outputDb = levelDb (x, start, window);
        // Compares with the window just before, so settle must be no shorter than that 0.25 s
        // window, or the unsigned start would wrap.
        p.drift = p.outputDb - levelDb (x, start - window, window);
        p.gainReductionDb = rig.gainReductionDb();
        points.push_back (p);
    }
    return points;
}

Trace burstGainReduction (const Settings& settings, double level, double onset, double length, double total)
{
    Rig rig (settings);
    const size_t begin = samples (onset), end = samples (onset + length);
    auto x = tone (amplitudeFor (level), samples (total), begin);
    // The tone was made to run to the end; this silences it after the burst. The minimum covers a
    // burst that outlasts the run.
    std::fill (x.begin() + (long) std::min (end, x.size()), x.end(), 0.0);

    Trace trace;
    for (size_t n = 0; n < x.size(); ++n)
    {
        rig.process (x, n, 1);
        // Both indices become signed before the subtraction, since times before the burst are
        // negative.
        trace.t.push_back ((double) ((long) n - (long) begin) / sampleRate);
        trace.value.push_back (rig.gainReductionDb());
    }
    return trace;
}

NeedleTraces needleStep (const Settings& settings, double level, double lead, double total)
{
    Rig rig (settings);
    const size_t begin = samples (lead);
    auto x = tone (amplitudeFor (level), samples (lead + total), begin);

    NeedleTraces traces;
    for (size_t n = 0; n < x.size(); ++n)
    {
        rig.process (x, n, 1);
        const double t = (double) ((long) n - (long) begin) / sampleRate;
        traces.needle.t.push_back (t);
        traces.needle.value.push_back (rig.needle());
        traces.drive.t.push_back (t);
        // In gain-reduction mode the needle is driven towards 0.7 times the FET's
        // gain relative to its idle gain: 0.7 is the rest mark.
        traces.drive.value.push_back (0.7 * std::pow (10.0, rig.gainReductionDb() / 20.0));
    }
    return traces;
}

double crossingTime (const Trace& trace, double after, double from, double to, double fraction)
{
    // Also sets the direction: from 0 to -10 at 0.63 the target is -6.3, searched for as a fall.
    // The answer is a sample's own time, without interpolation.
    const double target = from + (to - from) * fraction;
    const bool rising = to > from;
    for (size_t n = 0; n < trace.t.size(); ++n)
        if (trace.t[n] >= after && (rising ? trace.value[n] >= target : trace.value[n] <= target))
            return trace.t[n];
    return std::numeric_limits<double>::quiet_NaN();
}

double valueAt (const Trace& trace, double t)
{
    // Finds the first sample at or after t, so times must ascend and the trace must not be empty.
    const auto it = std::lower_bound (trace.t.begin(), trace.t.end(), t);
    if (it == trace.t.end())
        return trace.value.back();
    return trace.value[(size_t) (it - trace.t.begin())];
}
} // namespace QLM::Curves
