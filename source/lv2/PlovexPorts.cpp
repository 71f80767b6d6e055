#include "PlovexPorts.h"

#include "product/PlovexParameterText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace QLM::Plovex::Lv2
{
namespace
{
/** The port value of a continuous parameter's plain value, in single precision as
    the port carries it. */
float scaleValue (Unit unit, float value) noexcept
{
    switch (unit)
    {
        case Unit::decibels: return (float) gainInDecibels (value);
        case Unit::position: return value * 60.0f * 0.1f + 1.0f; // as the faceplate prints it
        case Unit::hertz: return (float) cutoffInHertz (value);
        case Unit::percent: return value * 100.0f;
        case Unit::toggle:
        case Unit::choice: break;
    }

    return value;
}

/** The parameter's rule for a typed value in the port's unit, clamped to 0..1. */
float ruleValue (Unit unit, float value) noexcept
{
    float plain = 0.0f;

    switch (unit)
    {
        case Unit::decibels: plain = gainForDecibels ((double) value); break;
        case Unit::position: plain = (float) (((double) value - 1.0) / 6.0); break;
        case Unit::hertz: plain = cutoffForHertz ((double) value); break;
        case Unit::percent: plain = value * 0.01f; break;
        case Unit::toggle:
        case Unit::choice: plain = value; break;
    }

    return std::clamp (plain, 0.0f, 1.0f);
}

/** Significant characters of a float's shortest decimal form. */
int decimalLength (float value) noexcept
{
    char text[32];
    const auto written = std::to_chars (text, text + sizeof (text), value);
    return written.ec == std::errc() ? (int) (written.ptr - text) : 32;
}

/** The plain value for a port value, from the rule's answer `ruled`. Where the
    port's float steps are finer than the parameter's, one plain value shows as
    this port value and the rule lands on it or beside it. Where they are coarser,
    several neighbouring plain values show as the same port value: of those the
    one with the shortest decimal form is taken (the nearest to the rule's answer
    among equals), which is the one a preset, a typed value or a default names. A
    port value that no plain value shows keeps the rule's answer. */
float plainValueShowing (Unit unit, float value, float ruled) noexcept
{
    constexpr int reach = 16; // the rules miss by a rounding step or two, no more
    const auto shows = [unit, value] (float v) { return v >= 0.0f && v <= 1.0f && scaleValue (unit, v) == value; };

    float found = ruled;

    if (! shows (ruled))
    {
        float up = ruled, down = ruled;
        bool any = false;

        for (int step = 0; step < reach && ! any; ++step)
        {
            up = std::nextafter (up, 2.0f);
            down = std::nextafter (down, -1.0f);

            if (shows (up))
                found = up, any = true;
            else if (shows (down))
                found = down, any = true;
        }

        if (! any)
            return ruled;
    }

    // The values showing the same port value lie side by side (every scale rises).
    float best = found;
    int bestLength = decimalLength (found);
    float up = found, down = found;

    for (int step = 0; step < reach; ++step)
    {
        bool more = false;
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);

        for (float candidate : { up, down })
        {
            if (! shows (candidate))
                continue;

            more = true;

            if (const int length = decimalLength (candidate);
                length < bestLength || (length == bestLength && std::abs (candidate - ruled) < std::abs (best - ruled)))
                best = candidate, bestLength = length;
        }

        if (! more)
            break;
    }

    return best;
}
} // namespace

float portValue (int parameterIndex, float plainValue) noexcept
{
    if (parameterIndex < 0 || parameterIndex >= Parameter::count)
        return 0.0f;

    return scaleValue (CONTROLS[parameterIndex].unit, plainValue);
}

float plainValue (int parameterIndex, float value, int numChoices) noexcept
{
    if (parameterIndex < 0 || parameterIndex >= Parameter::count || std::isnan (value))
        return std::nanf ("");

    const auto unit = CONTROLS[parameterIndex].unit;

    if (unit == Unit::toggle)
        return value > 0.0f ? 1.0f : 0.0f;

    if (unit == Unit::choice)
    {
        const float last = (float) std::max (0, numChoices - 1);
        return std::round (std::clamp (value, 0.0f, last));
    }

    return plainValueShowing (unit, value, ruleValue (unit, value));
}
} // namespace QLM::Plovex::Lv2
