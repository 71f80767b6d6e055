#pragma once

// Drives Plovex's engine with test signals and reads back its levels, gain
// reduction and needle. Plain C++: nothing here knows about drawing.

#include <functional>
#include <string>
#include <vector>

namespace QLM::Curves
{
/** The rate every measurement runs at. */
constexpr double sampleRate = 48000.0;

/** The test tone; 48 samples a period at 48 kHz, so every window is whole periods. */
constexpr double toneFrequency = 1000.0;

/** Knob positions (0..1, as the host sees them) the measurements use. */
struct Settings
{
    int ratio = 1;                 // choice index: 0 = 1:1, 1 = 4:1, 2 = 8:1, 3 = 12:1, 4 = 20:1, 5 = All
    double inputKnob = 6.0 / 9.0;  // -18 dB
    double outputKnob = 4.0 / 9.0; // -30 dB
    double attack = 0.5;           // knob text 4
    double release = 0.5;          // knob text 4
    bool autoFast = false;
    int meterMode = 1;             // 0 = input, 1 = gain reduction, 2 = output
};

/** Knob position of a gain knob for a setting in dB (-48 .. 0). */
double gainKnobFor (double dB);

/** The attack and release knobs' text (1 .. 7) for a knob position. */
double timeKnobText (double knob);

const char* ratioName (int ratio);

/** Sine level in dBFS: a full-scale sine reads 0 dBFS. */
double amplitudeFor (double dBFS);

struct StaticPoint
{
    double inputDb = 0.0;        // dBFS of the input sine
    double outputDb = 0.0;       // dBFS of the output, from its RMS (a sine of that RMS)
    double gainReductionDb = 0.0; // the engine's own gain reduction, <= 0
    double drift = 0.0;          // output change in dB between the last two windows
};

/** Steady-state output against input: a fresh engine per level, a 1 kHz sine
    for `settle` seconds, then the output's RMS over the following 0.25 s (whole
    periods, aligned to the 32-sample latency). */
std::vector<StaticPoint> staticCurve (const Settings& settings, double fromDb, double toDb, double stepDb,
                                      double settle = 1.5);

/** One value per sample, at times t. */
struct Trace
{
    std::vector<double> t, value;
};

/** Gain reduction in dB while a burst of 1 kHz at `levelDb` dBFS starts at
    `onset` seconds and lasts `length` seconds; `total` seconds in all. Time is
    given from the burst's start. */
Trace burstGainReduction (const Settings& settings, double levelDb, double onset, double length, double total);

/** The needle's position (0 .. 1 of its travel) and the position it is driven
    towards, for a 1 kHz tone at `levelDb` dBFS that starts at time 0 after
    `lead` seconds of silence and lasts until `total`. */
struct NeedleTraces
{
    Trace needle, drive;
};
NeedleTraces needleStep (const Settings& settings, double levelDb, double lead, double total);

/** Where a trace first reaches `fraction` of the way from `from` to `to`,
    searching from time `after`; NaN when it never does. */
double crossingTime (const Trace& trace, double after, double from, double to, double fraction);

/** The trace's value at time t (nearest sample). */
double valueAt (const Trace& trace, double t);
} // namespace QLM::Curves
