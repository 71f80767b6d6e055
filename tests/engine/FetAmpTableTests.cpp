/*
 * Checks the FET gain curve from four sides: exact values at listed positions, closeness to a
 * straight line in decibels between them, direction and smoothness, and agreement of the two-lane
 * lookup with the scalar one. The first three tests read the table directly through G; the last
 * goes through fetGain, so it covers indexing and end handling that the others cannot see.
 */
#include "engine/PlovexFetAmpTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QLM::Plovex::FETAMPTABLE;

namespace
{
// k must rise from row to row, because the interpolation test divides by the distance between
// neighbours and walks from one to the next.
const struct
{
    int k;
    double gain;
} rows[] = { { 0, 8.511380382 },     { 2, 8.5267118868 },    { 4, 8.5331348958 },    { 8, 8.5176577666 },
             { 12, 8.4624048342 },   { 16, 8.3660294023 },   { 24, 8.0513742718 },   { 32, 7.5903091643 },
             { 40, 7.008303384 },    { 48, 6.3279264742 },   { 56, 5.5939235239 },   { 64, 4.8867142208 },
             { 80, 3.7466845036 },   { 96, 2.9805411077 },   { 112, 2.4719533422 },  { 128, 2.1182702828 },
             { 160, 1.6558464961 },  { 192, 1.3629601677 },  { 224, 1.157372842 },   { 256, 1.0042338421 },
             { 320, 0.7925407523 },  { 384, 0.6544414878 },  { 448, 0.5581030699 },  { 512, 0.486158924 },
             { 640, 0.3876552468 },  { 768, 0.3197127145 },  { 896, 0.273166523 },   { 1024, 0.2397681698 },
             { 1152, 0.2136274394 }, { 1280, 0.1916440582 }, { 1344, 0.1852260585 }, { 1408, 0.1825368936 },
             { 1536, 0.1798711061 }, { 1664, 0.1774780981 }, { 1792, 0.1763527483 }, { 1920, 0.1747047374 },
             { 2047, 0.1737800829 } };

// Curve position k sits one place further on in the array: G (0) reads index 1 and G (2047) reads
// index 2048.
double G (int k) { return FETAMPTABLE[k + 1]; }
double decibels (double g) { return 20.0 * std::log10 (g); }
} // namespace

TEST (FetAmpTable, HoldsTheMeasuredRows)
{
    EXPECT_EQ (FETAMPTABLE[0], 0.5);
    for (const auto& r : rows)
        EXPECT_EQ (G (r.k), r.gain) << "k " << r.k;
}

TEST (FetAmpTable, StaysWithinATenthOfADecibelOfTheRows)
{
    for (size_t r = 0; r + 1 < std::size (rows); ++r)
        for (int k = rows[r].k; k <= rows[r + 1].k; ++k)
        {
            // The cast comes before the division; in integers t would be 0 until the last step.
            // Between rows 32 and 40, k = 34 gives 0.25.
            const double t = (double) (k - rows[r].k) / (rows[r + 1].k - rows[r].k);
            const double linear = decibels (rows[r].gain) + (decibels (rows[r + 1].gain) - decibels (rows[r].gain)) * t;
            ASSERT_LT (std::fabs (decibels (G (k)) - linear), 0.1) << "k " << k;
        }
}

TEST (FetAmpTable, KeepsTheCurvesShape)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_LT (G (k), G (k + 1)) << "rises to the peak, k " << k;
    for (int k = 4; k < 2033; ++k)
        ASSERT_LT (G (k + 1), G (k)) << "falls after the peak, k " << k;

    // The last 14 entries climb back, by less than 1e-4 in all.
    for (int k = 2033; k < 2047; ++k)
        EXPECT_GE (G (k + 1), G (k)) << "k " << k;
    // The loop above also accepts equal neighbours, so this demands that the tail really rises.
    EXPECT_GT (G (2047) - G (2033), 0.0);
    EXPECT_LT (G (2047) - G (2033), 1e-4);

    // Smooth: no kink larger than the measured rows' own curvature allows.
    for (int k = 1; k < 2047; ++k)
        ASSERT_LT (std::fabs (G (k + 1) - 2 * G (k) + G (k - 1)), 0.01) << "k " << k;
}

TEST (FetAmpTable, PairLookupMatchesTheSingleLookupBitForBit)
{
    // Inside the curve, on its entries, at and beyond both ends, and not a number.
    const double sums[] = { -1.0e9, -3.0, -1.0, -0.9999, 0.0, 0.25, 0.5004887585532747, 0.731, 0.99999,
                            1.0, 1.0000001, 2.0, 1.0e300, std::numeric_limits<double>::quiet_NaN() };
    // NaN compares unequal to itself, so the last sum passes only if the lookup turns it into an
    // ordinary number.
    for (const double a : sums)
        for (const double b : { 0.37, a })
        {
            const auto pair = QLM::Plovex::fetGain (QLM::DSP::Lanes { a, b });
            EXPECT_EQ (pair[0], QLM::Plovex::fetGain (a)) << a;
            EXPECT_EQ (pair[1], QLM::Plovex::fetGain (b)) << b;
        }
}
