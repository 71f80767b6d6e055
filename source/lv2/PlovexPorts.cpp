#include "PlovexPorts.h"

#include "product/PlovexParameterText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

/** The next float up or down (v in 0..1, where the bit patterns run in order). */
float stepped (float v, int32_t steps) noexcept
{
    int32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    bits = std::max (0, bits + steps);
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

/** The plain value for a port value, from the rule's answer `ruled`. Where the
    port's float steps are finer than the parameter's, one plain value shows as
    this port value and the rule lands on it or beside it. Where they are coarser,
    a run of neighbouring plain values shows as the same port value: of those the
    one with the fewest decimals is taken (the nearest to the rule's answer among
    equals), which is the one a preset, a typed value or a default names. A port
    value that no plain value shows keeps the rule's answer. */
float plainValueShowing (Unit unit, float value, float ruled) noexcept
{
    const auto shows = [unit, value] (float v) { return v >= 0.0f && v <= 1.0f && scaleValue (unit, v) == value; };

    float found = ruled;

    if (! shows (ruled))
    {
        constexpr int reach = 16; // the rules miss by a rounding step or two, no more
        bool any = false;

        for (int step = 1; step <= reach && ! any; ++step)
        {
            if (shows (stepped (ruled, step)))
                found = stepped (ruled, step), any = true;
            else if (shows (stepped (ruled, -step)))
                found = stepped (ruled, -step), any = true;
        }

        if (! any)
            return ruled;
    }

    // The values showing the same port value lie side by side (every scale rises):
    // find the run's ends by doubling steps, then halving them.
    const auto end = [&shows, found] (int direction) {
        int32_t inside = 0, outside = 1;

        while (outside < (1 << 24) && shows (stepped (found, direction * outside)))
            inside = outside, outside *= 2;

        while (outside - inside > 1)
        {
            const int32_t middle = inside + (outside - inside) / 2;
            (shows (stepped (found, direction * middle)) ? inside : outside) = middle;
        }

        return stepped (found, direction * inside);
    };

    const float low = end (-1), high = end (1);

    if (low == high)
        return found;

    // The fewest decimal places of a number that rounds to a float inside the run:
    // numbers up to half a float step beyond either end still do.
    const double below = 0.5 * ((double) low + (double) stepped (low, -1));
    const double above = 0.5 * ((double) high + (double) stepped (high, 1));

    for (int places = 0; places <= 12; ++places)
    {
        const double scale = std::pow (10.0, places);
        const double first = std::ceil (below * scale), last = std::floor (above * scale);

        if (first > last)
            continue;

        const double k = std::clamp (std::round ((double) ruled * scale), first, last);
        const auto candidate = (float) (k / scale);

        if (candidate >= low && candidate <= high && shows (candidate))
            return candidate;
    }

    return found;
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
