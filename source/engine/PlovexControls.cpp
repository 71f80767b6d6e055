/*
 * Turns knob positions into the gains, filter corner, rectifier drive and one-pole rates that the
 * engine's controls glide toward. The tapers interpolate linearly in a table; the rest solves
 * small resistor networks. No state is kept, so calls can come in any order.
 */
#include "PlovexControls.h"

#include "PlovexTables.h"

#include <algorithm>
#include <cmath>

namespace QLM::Plovex
{
namespace
{
double parallel (double x, double y) noexcept { return x * y / (x + y); }
} // namespace

double gainTaper (double value) noexcept
{
    // The muted position bypasses the table, as a finite dB value would leave some gain.
    if (value == 0.0)
        return 0.0;

    const double x = value > 1.0 ? 9.0 : std::max (0.0, value) * 9.0;
    const int i = (int) x;
    const double phi = x - i;
    // At 1.0, i is 9 and j is 8, so both reads hit entry 9 and none goes past it.
    const int j = std::min (i, 8);
    const double db = LOGTAPER[i] + (LOGTAPER[j + 1] - LOGTAPER[i]) * phi;
    return std::pow (10.0, db / 20.0);
}

double cutoffTaper (double value) noexcept
{
    const double x = value > 1.0 ? 6.0 : std::max (0.0, value) * 6.0;
    const int i = (int) x;
    const double phi = x - i;
    const int j = std::min (i, 5);
    return SCCUTOFFTABLE[i] + (SCCUTOFFTABLE[j + 1] - SCCUTOFFTABLE[i]) * phi;
}

RatioNetwork ratioNetwork (int k) noexcept
{
    // Series resistor into the rectifier and the bias divider resistor per ratio.
    constexpr double seriesResistance[6] = { 0.0, 47000.0, 103000.0, 159000.0, 227000.0, 283000.0 };
    constexpr double biasResistance[6] = { 0.0, 150.0, 620.0, 1180.0, 2680.0, 2780.0 };

    k = std::clamp (k, 0, 5);
    const double rs = seriesResistance[k];
    const double rb = biasResistance[k];

    const double rp = rs * 319727.8911564626 / (rs + 319727.8911564626); // with 470 k || 1 M
    const double bp = rb * 10000000.0 / (rb + 10000000.0);                // with 10 M

    // Two voltage dividers: k = 1 gives about 0.095 and -0.545, k = 0 gives zero for both.
    return { rp / (rp + 390000.0), bp / (bp + 2600.0) * (-10.0) };
}

double attackResistance (double attack) noexcept
{
    // Position 0 leaves 100 k, position 1 about 2.63 k, so turning up charges faster.
    return parallel (100000.0 * attack, 2700.0) + (100000.0 - 100000.0 * attack);
}

double releaseResistance (double release) noexcept
{
    const double root = std::sqrt (release);
    return parallel (5000000.0 * root, 470000.0) + (5000000.0 - 5000000.0 * root);
}

TimeConstants timeConstants (double attack, double release, bool autoFast, double oversampledRate) noexcept
{
    const double ra = attackResistance (attack);
    const double rr = releaseResistance (release);

    TimeConstants t;
    t.attackRate = 1.0 - std::exp (-1.0 / (ra * 2.2e-7 * oversampledRate));
    t.releaseRate = 1.0 - std::exp (-1.0 / (rr * 2.2e-7 * oversampledRate));

    if (autoFast)
    {
        t.autoAttackRate = 1.0 - std::exp (-1.0 / (ra * 1e-6 * oversampledRate));
        t.autoReleaseRate = 1.0 - std::exp (-1.0 / (2.1999999999999997 * oversampledRate));
    }
    else
    {
        // With these rates the second voltage never charges and empties in one step; planBlock
        // tests for exactly 0 and 1.
        t.autoAttackRate = 0.0;
        t.autoReleaseRate = 1.0;
    }

    return t;
}
} // namespace QLM::Plovex
