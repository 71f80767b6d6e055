#include "PlovexParameterText.h"

#include "../engine/PlovexTables.h"

#include <algorithm>
#include <cmath>

namespace QLM::Plovex
{
namespace
{
/** Piecewise-linear lookup through a table over equal segments of 0..1. */
template <size_t N>
double taper (const double (&table)[N], float value)
{
    constexpr int segments = (int) N - 1;
    const double x = segments * (value > 0.0f ? std::min ((double) value, 1.0) : 0.0); // NaN reads as 0
    const int k = (int) x;
    const double position = x - k;
    return table[k] + (table[std::min (k, segments - 1) + 1] - table[k]) * position;
}

struct SegmentInverse
{
    double start;
    double slope;
    double offset;
};

/** Inverse of a taper given as rows (start, slope, offset): the first row whose
    range holds x applies; below the first start gives 0, past the last row gives 1. */
template <size_t N>
float inverseTaper (const SegmentInverse (&rows)[N], double end, double x)
{
    if (x <= rows[0].start)
        return 0.0f;

    for (size_t i = 0; i < N; ++i)
    {
        const double next = i + 1 < N ? rows[i + 1].start : end;

        if (x >= rows[i].start && x < next)
            return (float) ((x - rows[i].start) * rows[i].slope + rows[i].offset);
    }

    return 1.0f;
}

constexpr SegmentInverse gainRows[] = {
    { -144.0, 0.0011574074074074073, 0.0 },
    { -48.0, 0.018518518518518517, 0.1111111111111111 },
    { -42.0, 0.018518518518518517, 0.2222222222222222 },
    { -36.0, 0.018518518518518517, 0.3333333333333333 },
    { -30.0, 0.018518518518518517, 0.4444444444444444 },
    { -24.0, 0.018518518518518517, 0.5555555555555556 },
    { -18.0, 0.018518518518518517, 0.6666666666666667 },
    { -12.0, 0.018518518518518517, 0.7777777777777779 },
    { -6.0, 0.018518518518518517, 0.8888888888888891 },
};

constexpr SegmentInverse cutoffRows[] = {
    { 7.5, 0.005128205128205128, 0.0 },
    { 40.0, 0.004166666666666667, 0.16666666666666666 },
    { 80.0, 0.0037037037037037034, 0.3333333333333333 },
    { 125.0, 0.0013333333333333333, 0.5 },
    { 250.0, 0.0006666666666666666, 0.6666666666666666 },
    { 500.0, 0.0003333333333333333, 0.8333333333333333 },
};
} // namespace

juce::String fixedPointText (double scaled, int decimals, int length)
{
    // Parameter values stay within 0..1; the bound only keeps the conversion defined.
    const double bounded = std::isfinite (scaled) ? std::clamp (scaled, -1.0e15, 1.0e15) : 0.0;
    const auto n = (long long) std::round (bounded); // halves away from zero
    auto digits = juce::String (n < 0 ? -n : n);

    while (digits.length() < decimals + 1)
        digits = "0" + digits;

    auto text = decimals > 0 ? digits.dropLastCharacters (decimals) + "." + digits.getLastCharacters (decimals)
                             : digits;

    if (n < 0)
        text = "-" + text;

    return text.substring (0, length);
}

double leadingNumber (const juce::String& text)
{
    // A text that reads as not-a-number ("nan") counts as lying past the top of every
    // scale, where the gain and cutoff rules' "anything else" row already puts it, so
    // that no rule hands a NaN to a parameter. Infinities keep their sign and end at
    // either end of the range.
    const double x = text.getDoubleValue();
    return std::isnan (x) ? HUGE_VAL : x;
}

double gainInDecibels (float value)
{
    return taper (LOGTAPER, value);
}

float gainForDecibels (double decibels)
{
    return inverseTaper (gainRows, 0.0, decibels);
}

double cutoffInHertz (float value)
{
    return taper (SCCUTOFFTABLE, value);
}

float cutoffForHertz (double hertz)
{
    return inverseTaper (cutoffRows, 1000.0, hertz);
}

juce::String gainToText (float value, int)
{
    return fixedPointText (gainInDecibels (value) * 10.0, 1, 4);
}

float textToGain (const juce::String& text)
{
    return gainForDecibels ((double) (float) leadingNumber (text));
}

juce::String timeToText (float value, int)
{
    const float y = value * 60.0f * 0.1f + 1.0f;
    return fixedPointText ((double) y * 100.0, 2, 2);
}

float textToTime (const juce::String& text)
{
    const auto x = (float) leadingNumber (text);
    return (float) (((double) x - 1.0) / 6.0);
}

juce::String cutoffToText (float value, int)
{
    return fixedPointText (cutoffInHertz (value) * 10.0, 1, 4);
}

float textToCutoff (const juce::String& text)
{
    return cutoffForHertz ((double) (float) leadingNumber (text));
}

juce::String mixToText (float value, int)
{
    const float percent = value * 100.0f;
    return fixedPointText ((double) percent * 10.0, 1, 4);
}

float textToMix (const juce::String& text)
{
    const auto x = (float) leadingNumber (text);
    return x * 0.01f;
}
} // namespace QLM::Plovex
