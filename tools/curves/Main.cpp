// plovex_curves: runs Plovex's engine on test signals and draws what it does:
// static curves per ratio, the gain reduction of a tone burst at several attack
// and release settings, and the needle's step response.

#include "Chart.h"
#include "Measure.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
using namespace QLM::Curves;
using juce::Colour;

// Printed whole by --help, which exits with 0, and appended to the messages about wrong arguments,
// which exit with 2.
constexpr const char* usage =
    "usage: plovex_curves (--out DIR | --check DIR) [--fonts DIR]\n"
    "  --out DIR    write static-curves.png, attack-release.png and needle.png into DIR\n"
    "  --check DIR  draw the plots in memory and compare them with those in DIR (e.g. docs):\n"
    "               exit 0 when every pixel matches, 1 naming the plots that differ,\n"
    "               77 when the fonts to draw them with are missing\n"
    "  --fonts DIR  folder holding source_sans_pro.otf and source_sans_pro_semibold.otf\n"
    "               (default .cache/fonts; filled by scripts/fetch-fonts.sh)\n";

/** Exit codes: 2 for bad arguments, 1 for a failure or a stale plot, 77 when a check
    cannot be made on this machine (as CTest is told to read it). */
constexpr int badArguments = 2, failed = 1, cannotCheck = 77;

// Prints to standard error and hands the code back, so that main can report and leave in one
// statement. Calls that name no code end with 2.
int fail (const juce::String& message, int code = badArguments)
{
    std::cerr << "plovex_curves: " << message << "\n";
    return code;
}

// std::endl flushes, so the line shows while the engine runs that follow it are still working.
void progress (const juce::String& text) { std::cout << text << std::endl; }

// Colour-blind-safe line colours.
const Colour grey (0xff4d4d4d), blue (0xff0072b2), orange (0xffe69f00), green (0xff009e73),
    vermillion (0xffd55e00), purple (0xffcc79a7), sky (0xff56b4e9);

// A multi-byte character, hence fromUTF8: juce::String's constructor from plain char text expects
// ASCII.
const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

// Cuts a trace down to the part a panel shows. from and to are in the trace's own seconds,
// inclusive, and are tested before timeScale is applied, so a panel in milliseconds passes 1000
// with limits such as -0.005 and 0.04. The stride counts from the trace's first sample, not from
// the window's edge: 8 leaves 6000 points a second at 48 kHz. It must be at least 1, or the loop
// would not advance.
std::vector<juce::Point<double>> toPoints (const Trace& trace, double timeScale, double from, double to, int stride = 1)
{
    std::vector<juce::Point<double>> points;
    for (size_t n = 0; n < trace.t.size(); n += (size_t) stride)
        if (trace.t[n] >= from && trace.t[n] <= to)
            points.emplace_back (trace.t[n] * timeScale, trace.value[n]);
    return points;
}

//==============================================================================
// 1. Static curves.
const Settings staticSettings {}; // 4:1 replaced per curve; input -18 dB, output -30 dB, attack and release 4

// Measures each ratio once and uses the points three ways: as a line in both panels and as a row
// of the printed table. This is the costly plot, because staticCurve runs a fresh engine per
// level: 97 levels from -48 to 0 dB in 0.5 dB steps, for six ratios, make 582 runs of about 1.75 s
// of signal.
Figure staticCurves()
{
    // Indexed by the ratio's choice index, as ratioName is, so the order here and the loop's bound
    // of 6 belong together.
    const Colour colours[6] = { grey, blue, green, orange, vermillion, purple };

    Panel transfer;
    transfer.title = "Output level against input level";
    transfer.x = { "Input level (dBFS, 1 kHz sine)", -48.0, 0.0, 6.0, 3.0 };
    transfer.y = { "Output level (dBFS)", -48.0, 0.0, 6.0, 3.0 };
    transfer.legend = Corner::topLeft;
    transfer.legendTitle = "Ratio";
    transfer.squarePlot = true;
    transfer.firstSeriesOnTop = true;

    Panel reduction;
    reduction.title = "Gain reduction against input level";
    reduction.x = transfer.x;
    reduction.y = { "Gain reduction (dB)", -20.0, 1.0, 2.0, 1.0 };
    reduction.legend = Corner::none;
    reduction.firstSeriesOnTop = true;

    std::printf ("\n%-6s %11s %15s %14s %12s %12s\n", "ratio", "knee (1 dB)", "slope -24..-12", "slope -12..-6",
                 "slope -6..0", "GR at 0 dBFS");
    for (int k = 0; k < 6; ++k)
    {
        progress ("  static curve " + juce::String (k + 1) + "/6: ratio " + ratioName (k));
        auto settings = staticSettings;
        settings.ratio = k;
        const auto points = staticCurve (settings, -48.0, 0.0, 0.5);

        // gr is copied while out still has no points, so both lines share name, colour and style
        // but collect their own data. The 1:1 line has the smaller third number, 2.0 against 2.6.
        Series out { ratioName (k), colours[k], {}, k == 0 ? 2.0f : 2.6f, false };
        Series gr = out;
        // NaN stands for "no knee found yet". It lets the loop keep the first level whose
        // reduction passes 1 dB, and it is what gets printed when no level does. The knee is
        // therefore a level of the 0.5 dB grid, not an interpolated one.
        double knee = std::nan (""), drift = 0.0;
        for (const auto& p : points)
        {
            out.points.emplace_back (p.inputDb, p.outputDb);
            gr.points.emplace_back (p.inputDb, p.gainReductionDb);
            drift = std::max (drift, std::abs (p.drift));
            if (std::isnan (knee) && p.gainReductionDb < -1.0)
                knee = p.inputDb;
        }
        transfer.series.push_back (out);
        reduction.series.push_back (gr);

        // Looks a level up with a tolerance, since the levels are computed as start plus step
        // times index. A level that is not on the grid falls back to the last point, 0 dBFS, so
        // callers should ask only for multiples of 0.5 dB within the range.
        auto at = [&] (double input)
        {
            for (const auto& p : points)
                if (std::abs (p.inputDb - input) < 1e-9)
                    return p;
            return points.back();
        };
        // Input change divided by output change, the inverse of the curve's slope: if the output
        // rises 3 dB while the input goes from -24 to -12 dB, this gives 12 / 3 = 4, printed as
        // 4.00:1.
        auto ratio = [&] (double a, double b) { return (b - a) / (at (b).outputDb - at (a).outputDb); };
        std::printf ("%-6s %8.1f dB %13.2f:1 %12.2f:1 %10.2f:1 %9.1f dB   (settling drift <= %.3f dB)\n", ratioName (k),
                     knee, ratio (-24.0, -12.0), ratio (-12.0, -6.0), ratio (-6.0, 0.0), at (0.0).gainReductionDb, drift);
    }

    Figure f;
    f.title = "Plovex static curves";
    f.subtitle = "Steady-state output and gain reduction for a 1 kHz sine at each ratio setting";
    f.footnote = "Input gain " + minus + "18 dB, output gain " + minus
                 + "30 dB (so 1:1 passes at unity gain), attack 4, release 4, mix 100 %, 48 kHz. Output: RMS over 0.25 s after 1.5 s "
                   "of settling, as the level of\na sine with that RMS (0 dBFS = full-scale sine). Gain reduction: the amplifier's "
                   "gain against its gain at rest, as the plug-in reports it to the host.";
    f.width = 1320;
    f.height = 800;
    f.panels = { transfer, reduction };
    f.panelWeights = { 1.05f, 0.95f }; // room for the square plot at the full height
    return f;
}

//==============================================================================
// 2. Attack and release.
constexpr double burstLevel = -6.0, burstLength = 0.3, burstOnset = 0.05, burstTotal = 2.6;

// Runs the same burst through four settings and takes everything from each trace: the two panels'
// lines and the printed times. The attack panel is in milliseconds and the whole panel in seconds,
// so limits, spans and the scale given to toPoints must match the panel they go to.
Figure attackRelease()
{
    struct Variant
    {
        juce::String label;
        double knob;
        bool autoFast;
        Colour colour;
    };
    // One knob position sets both attack and release. The labels follow timeKnobText's 1 + 6 *
    // knob: 0 is 1, 0.5 is 4 and 1 is 7.
    const Variant variants[] = { { "1 (slowest)", 0.0, false, vermillion },
                                 { "4", 0.5, false, blue },
                                 { "7 (fastest)", 1.0, false, green },
                                 { "4 with Auto Fast", 0.5, true, grey } };

    Panel attackPanel, wholePanel;
    attackPanel.title = "Attack: the first 40 ms of the burst";
    attackPanel.x = { "Time from the start of the burst (ms)", -5.0, 40.0, 5.0, 1.0 };
    attackPanel.y = { "Gain reduction (dB)", -16.0, 1.0, 2.0, 1.0 };
    attackPanel.legend = Corner::none;

    wholePanel.title = "Burst and release";
    wholePanel.x = { "Time from the start of the burst (s)", -0.05, 2.5, 0.25, 0.05, [] (double v) { return number (v, 2); } };
    wholePanel.y = attackPanel.y;
    wholePanel.legend = Corner::bottomRight;
    wholePanel.legendTitle = "Attack and release";
    wholePanel.spans.push_back ({ 0.0, burstLength, "burst", Colour (0xfffff0d4) });
    // Ends at 40 ms, the panel's right edge, although the burst goes on to 300 ms.
    attackPanel.spans.push_back ({ 0.0, 40.0, "burst", Colour (0xfffff0d4) });

    std::printf ("\n%-18s %9s %10s %10s %12s %12s\n", "attack/release", "GR at end", "attack 63%", "attack 90%",
                 "release 63%", "release 90%");
    int i = 0;
    for (const auto& v : variants)
    {
        progress ("  burst " + juce::String (++i) + "/4: attack and release " + v.label);
        Settings settings;
        settings.ratio = 1;
        settings.attack = v.knob;
        settings.release = v.knob;
        settings.autoFast = v.autoFast;
        // The total includes the 0.05 s before the burst, so the trace runs from -0.05 s to just
        // under 2.55 s, enough for the whole panel's 2.5 s. About 2.25 s of that is left for the
        // release.
        const auto trace = burstGainReduction (settings, burstLevel, burstOnset, burstLength, burstTotal);

        // Aims one sample before the burst stops, and takes that as the full reduction which the
        // attack and release fractions refer to.
        const double end = valueAt (trace, burstLength - 1.0 / sampleRate);
        // The fractions are of the reduction in dB, not of the gain. With -10 dB at the end, 63 %
        // of the attack is reached at -6.3 dB and 90 % at -9 dB.
        const double a63 = crossingTime (trace, 0.0, 0.0, end, 0.63), a90 = crossingTime (trace, 0.0, 0.0, end, 0.9);
        // The release runs back from end to 0: from -10 dB, 63 % is reached at -3.7 dB and 90 % at
        // -1 dB. crossingTime answers in time since the burst's start, so the burst's length is
        // taken off. A fraction that is not reached within the trace stays NaN and prints as such.
        const double r63 = crossingTime (trace, burstLength, end, 0.0, 0.63) - burstLength;
        const double r90 = crossingTime (trace, burstLength, end, 0.0, 0.9) - burstLength;
        std::printf ("%-18s %6.1f dB %7.1f ms %7.1f ms %9.0f ms %9.0f ms\n", v.label.toRawUTF8(), end, a63 * 1000.0,
                     a90 * 1000.0, r63 * 1000.0, r90 * 1000.0);

        attackPanel.series.push_back ({ v.label, v.colour, toPoints (trace, 1000.0, -0.005, 0.04), 2.4f, v.autoFast });
        // Every eighth sample is enough at this width; the attack panel above keeps them all
        // because it shows only 45 ms.
        wholePanel.series.push_back ({ v.label, v.colour, toPoints (trace, 1.0, -0.05, 2.5, 8), 2.4f, v.autoFast });
    }

    Figure f;
    f.title = "Plovex attack and release";
    f.subtitle = "Gain reduction for a 300 ms burst of 1 kHz at " + minus + "6 dBFS, ratio 4:1, with attack and release set alike";
    f.footnote = "Input gain " + minus + "18 dB, output gain " + minus
                 + "30 dB, 48 kHz. The attack and release knobs run from 1 (slowest) to 7 (fastest); 4 is mid-travel.\n"
                   "Gain reduction is the amplifier's gain against its gain at rest, as reported to the host.";
    f.width = 1240;
    f.height = 640;
    f.panels = { attackPanel, wholePanel };
    f.panelWeights = { 0.8f, 1.2f };
    return f;
}

//==============================================================================
// 3. Needle.
constexpr double needleLevel = -15.0;

// Draws the needle's fall beside the position it is driven towards, and derives the fall times,
// the overshoot and the subtitle's figure from the same two traces.
Figure needle()
{
    progress ("  needle step response");
    Settings settings;
    settings.ratio = 1;
    settings.attack = 1.0;
    settings.release = 0.5;
    // Has to be the gain-reduction mode: needleStep computes its drive trace from the gain
    // reduction, which is what moves the needle in this mode only.
    settings.meterMode = 1;
    const auto traces = needleStep (settings, needleLevel, 0.1, 1.0);

    // Must equal the 0.7 that needleStep scales its drive trace by. The fall times, the overshoot
    // and the dB figure in the subtitle are all reckoned from it.
    const double rest = 0.7;
    // The last sample of the trace, taken as the settled position. Should rounding put the time
    // past that sample, valueAt returns the last value anyway.
    const double final = valueAt (traces.needle, 1.0 - 1.0 / sampleRate);
    const double drive = valueAt (traces.drive, 1.0 - 1.0 / sampleRate);
    // Times at which the needle has covered 10, 90 and 99 % of its way down. For a final position
    // of 0.35 the marks are 0.665, 0.385 and 0.3535.
    const double t10 = crossingTime (traces.needle, 0.0, rest, final, 0.1);
    const double t90 = crossingTime (traces.needle, 0.0, rest, final, 0.9);
    const double t99 = crossingTime (traces.needle, 0.0, rest, final, 0.99);
    // The overshoot is how far the needle dips below its final position, as a share of the step.
    // With a final 0.35 and a lowest 0.343 that is 0.007 / 0.35, or 2 %. The division needs a
    // needle that has moved away from rest.
    double lowest = rest;
    for (const double v : traces.needle.value)
        lowest = std::min (lowest, v);
    std::printf ("\nneedle: rest %.3f, driven to %.3f, at 1 s %.3f; 10-90 %% fall %.0f ms (%.0f to %.0f ms), 99 %% at %.0f ms, "
                 "lowest %.3f (overshoot %.1f %% of the step)\n",
                 rest, drive, final, (t90 - t10) * 1000.0, t10 * 1000.0, t90 * 1000.0, t99 * 1000.0, lowest,
                 100.0 * (final - lowest) / (rest - final));

    Panel panel;
    panel.title = "Needle in gain-reduction mode";
    panel.x = { "Time from the start of the tone (s)", -0.1, 1.0, 0.1, 0.05, [] (double v) { return number (v, 1); } };
    panel.y = { "Needle position (fraction of its travel)", 0.0, 0.8, 0.1, 0.05, [] (double v) { return number (v, 1); } };
    panel.legend = Corner::bottomRight;
    panel.rules.push_back ({ rest, false, "rest: no gain reduction", Colour (0xff8a8a8a), false });
    panel.rules.push_back ({ t10, true, "10 %", Colour (0xffb0b0b0) });
    panel.rules.push_back ({ t90, true, "90 %", Colour (0xffb0b0b0) });
    panel.series.push_back ({ "gain reduction, as a needle position", sky, toPoints (traces.drive, 1.0, -0.1, 1.0, 4), 2.0f, true });
    panel.series.push_back ({ "needle", blue, toPoints (traces.needle, 1.0, -0.1, 1.0, 4), 2.6f, false });
    // Sits 15 ms to the right of the 90 % line, halfway in height between rest and the final
    // position.
    panel.notes.push_back ({ t90 + 0.015, (rest + final) * 0.5,
                             "10" + minus + "90 % in " + juce::String (juce::roundToInt ((t90 - t10) * 1000.0)) + " ms" });

    Figure f;
    f.title = "Plovex needle ballistics";
    // Turns the drive position back into decibels by undoing needleStep's scaling: 0.35 / 0.7 is a
    // gain of 0.5, which rounds to 6 dB.
    f.subtitle = "Needle step response when a 1 kHz tone at " + number (needleLevel) + " dBFS starts (ratio 4:1, about "
                 + number (std::round (-20.0 * std::log10 (drive / rest)), 0) + " dB of gain reduction)";
    f.footnote = "Input gain " + minus + "18 dB, attack 7, release 4, meter in GR mode, 48 kHz. The needle rests at 0.7 of its travel and\n"
                 "falls in proportion to the amplifier's gain: at 0.35 the gain is halved (6 dB of gain reduction).";
    f.width = 1000;
    f.height = 600;
    f.panels = { panel };
    return f;
}

// An empty block means that the encoder failed; main tests for it before it compares or writes
// anything.
juce::MemoryBlock encode (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    if (! juce::PNGImageFormat().writeImageToStream (image, out))
        return {};
    return out.getMemoryBlock();
}

/** Why a committed plot differs from the one just drawn, or empty when every pixel
    matches. Both are compared as decoded from PNG, so only the pictures count, not
    how the encoder packed them. Drawing is deterministic (the same pixels run after
    run), so no tolerance is needed. */
juce::String difference (const juce::MemoryBlock& drawn, const juce::File& committed)
{
    if (! committed.existsAsFile())
        return "missing";
    const auto expected = juce::ImageFileFormat::loadFrom (committed);
    if (! expected.isValid())
        return "not a readable PNG";
    const auto actual = juce::ImageFileFormat::loadFrom (drawn.getData(), drawn.getSize());
    // Has to come before the pixel loop, which takes its limits from the new plot and uses the
    // same coordinates in the committed one.
    if (actual.getBounds() != expected.getBounds())
        return "is " + juce::String (expected.getWidth()) + " x " + juce::String (expected.getHeight()) + " pixels, the plot now "
               + juce::String (actual.getWidth()) + " x " + juce::String (actual.getHeight());

    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly),
        b (expected, juce::Image::BitmapData::readOnly);
    int differing = 0;
    juce::Point<int> first;
    // Goes row by row from the top. The increment stands behind the &&, so it runs only for pixels
    // that differ, and its old value is 0 just once: first keeps the position of the first
    // difference while the count goes on.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.getPixelColour (x, y).getARGB() != b.getPixelColour (x, y).getARGB() && differing++ == 0)
                first = { x, y };
    if (differing == 0)
        return {};
    return juce::String (differing) + " of " + juce::String (a.width * a.height) + " pixels differ, the first at (" + juce::String (first.x)
           + ", " + juce::String (first.y) + ")";
}

// Ties a file name to the function that measures and lays out its figure. The function runs only
// when main reaches the entry, so a bad argument or missing font is reported before any measuring.
struct Plot
{
    const char* file;
    const char* caption;
    Figure (*figure)();
};

// Drawn in this order. A new entry also needs the total in main's "/3" progress text and the list
// of files in the usage text brought up to date.
const Plot plots[] = { { "static-curves.png", "static curves", staticCurves },
                       { "attack-release.png", "attack and release", attackRelease },
                       { "needle.png", "needle", needle } };
} // namespace

// Settles arguments, fonts and folder first, since the measurements take long, then handles the
// plots one at a time. Writing stops at the first failure and leaves the plots already written;
// checking goes through all of them before it gives its verdict.
int main (int argc, char** argv)
{
    juce::String outDir, checkDir, fontsDir = ".cache/fonts";
    for (int i = 1; i < argc; ++i)
    {
        const auto a = juce::String::fromUTF8 (argv[i]);
        if (a == "--help" || a == "-h")
        {
            std::cout << usage;
            return 0;
        }
        juce::String* target = a == "--out" ? &outDir : a == "--check" ? &checkDir : a == "--fonts" ? &fontsDir : nullptr;
        if (target == nullptr)
            return fail ("unknown argument '" + a + "'\n" + usage);
        // Refuses a value that starts with "--", so that "--out --check docs" is reported as a
        // missing folder instead of creating one called "--check".
        if (i + 1 >= argc || juce::String (argv[i + 1]).startsWith ("--") || juce::String (argv[i + 1]).isEmpty())
            return fail (a + " needs a folder\n" + usage);
        *target = juce::String::fromUTF8 (argv[++i]);
    }
    // Equal means both are empty or both are given, and either case is refused; exactly one mode
    // must be chosen.
    if (outDir.isEmpty() == checkDir.isEmpty())
        return fail (juce::String ("give either --out or --check\n") + usage);

    // Relative folders are taken from the working directory; getChildFile returns an absolute path
    // as it is.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto fontFolder = cwd.getChildFile (fontsDir);
    const bool checking = checkDir.isNotEmpty();

    // A check compares pixels, so it needs exactly the fonts the plots were drawn with;
    // without them there is nothing it could say.
    if (checking && ! fontFolder.getChildFile ("source_sans_pro_semibold.otf").existsAsFile())
    {
        std::cerr << "plovex_curves: cannot check: no source_sans_pro_semibold.otf in " << fontFolder.getFullPathName()
                  << " (scripts/fetch-fonts.sh fetches it)\n";
        return cannotCheck;
    }
    Fonts fonts;
    // During a check a font that will not load gives 77, not 1, so that it is not mistaken for a
    // plot that differs.
    if (const auto error = fonts.load (fontFolder); error.isNotEmpty())
        return fail (error, checking ? cannotCheck : badArguments);

    const auto folder = cwd.getChildFile (checking ? checkDir : outDir);
    if (folder.existsAsFile())
        return fail (folder.getFullPathName() + " is a file, not a folder");
    if (checking && ! folder.isDirectory())
        return fail ("no folder " + folder.getFullPathName());
    if (! checking && ! folder.isDirectory() && ! folder.createDirectory())
        return fail ("cannot create the folder " + folder.getFullPathName(), failed);

    // Writing and checking share this one scale, so a check compares pictures of the same size
    // unless the figure itself has changed.
    constexpr float scale = 1.5f;
    juce::StringArray stale;
    int step = 0;
    for (const auto& plot : plots)
    {
        progress ("[" + juce::String (++step) + "/3] " + plot.caption);
        // The measuring happens inside plot.figure(), which also prints its table or summary;
        // render then only draws the result.
        const auto png = encode (render (plot.figure(), fonts, scale));
        if (png.isEmpty())
            return fail (juce::String ("cannot encode ") + plot.file, failed);
        const auto file = folder.getChildFile (plot.file);

        if (checking)
        {
            if (const auto why = difference (png, file); why.isNotEmpty())
                stale.add (file.getFullPathName() + ": " + why);
            else
                progress ("matches " + file.getFullPathName());
        }
        else
        {
            if (! file.replaceWithData (png.getData(), png.getSize()))
                return fail ("cannot write " + file.getFullPathName(), failed);
            progress ("wrote " + file.getFullPathName() + " (" + juce::String ((int) (png.getSize() / 1024)) + " KB)");
        }
    }

    // Tested after the loop, so one run names all the plots that differ. The list stays empty when
    // writing.
    if (! stale.isEmpty())
    {
        std::cerr << "plovex_curves: these plots differ from what the engine draws now "
                     "(tools/curves/render.sh redraws them):\n";
        for (const auto& line : stale)
            std::cerr << "  " << line << "\n";
        return failed;
    }
    if (checking)
        progress ("the plots in " + folder.getFullPathName() + " are current");
    return 0;
}
