/*
 * Builds a polynomial waveshaper from harmonic weights and finds the range around 0 in which it
 * does not turn back. Coefficients run from the constant term upwards in both functions, so the
 * output of the first can be passed straight to the second.
 */
#include "ChebyWaveshaper.h"

#include <Eigen/Eigenvalues>

#include <limits>
#include <vector>

namespace QLM::DSP
{
void chebyWaveshaper (int order, double* coefficients, const double* harmonics, double scale)
{
    if (order < 1)
        return;

    const auto terms = (size_t) order + 1;
    std::vector<double> previous (terms, 0.0), current (terms, 0.0), next (terms, 0.0);
    previous[0] = 1.0; // T0 = 1
    current[1] = 1.0;  // T1 = x

    // `harmonics` is read after this loop, so the two arrays must not overlap.
    for (size_t i = 0; i < terms; ++i)
        coefficients[i] = 0.0;

    coefficients[0] = harmonics[0];
    coefficients[1] = harmonics[1];

    for (size_t k = 2; k < terms; ++k)
    {
        // T(k) = 2x T(k-1) - T(k-2)
        next[0] = -previous[0];
        for (size_t j = 1; j < terms; ++j)
            next[j] = 2.0 * current[j - 1] - previous[j];

        // Rotates the three buffers without copying: `current` becomes T(k), `previous` T(k-1),
        // and `next` holds old values that the next round overwrites completely.
        previous.swap (current);
        current.swap (next);

        for (size_t j = 0; j < terms; ++j)
            coefficients[j] += harmonics[k] * current[j];
    }

    // Replaces x by x / scale, so scale must not be 0. With order 2, harmonics {0, 0, 1} and scale
    // 2, the result is {-1, 0, 0.5}, which gives 1 at x = 2.
    const double inverseScale = 1.0 / scale;
    double factor = 1.0;

    for (size_t i = 1; i < terms; ++i)
    {
        factor *= inverseScale;
        coefficients[i] *= factor;
    }
}

void chebyLimits (int order, const double* coefficients, double* low, double* high)
{
    std::vector<double> derivative ((size_t) order);

    for (size_t i = 0; i < derivative.size(); ++i)
        derivative[i] = (double) (i + 1) * coefficients[i + 1];

    *low = 0.0;
    *high = 0.0;

    const int degree = order - 1;
    // A zero leading term would be divided by below. For {0, 1, 0, -1/3} the derivative is 1 -
    // x^2, and the limits become -1 and 1.
    if (degree < 1 || derivative.back() == 0.0)
        return;

    // Companion matrix of the monic derivative: its eigenvalues are the derivative's zeros.
    Eigen::MatrixXd companion = Eigen::MatrixXd::Zero (degree, degree);
    const double leading = derivative[(size_t) degree];

    for (int row = 1; row < degree; ++row)
        companion (row, row - 1) = 1.0;

    for (int row = 0; row < degree; ++row)
        companion (row, degree - 1) = -derivative[(size_t) row] / leading;

    const Eigen::EigenSolver<Eigen::MatrixXd> solver (companion, false);
    const auto& zeros = solver.eigenvalues();

    constexpr double infinity = std::numeric_limits<double>::infinity();
    double smallestPositive = infinity;
    double largestNegative = -infinity;

    for (Eigen::Index i = 0; i < zeros.size(); ++i)
    {
        // Complex zeros are no turning points on the real axis.
        if (zeros[i].imag() != 0.0)
            continue;

        const double x = zeros[i].real();

        if (x > 0.0 && x < smallestPositive)
            smallestPositive = x;
        else if (x < 0.0 && x > largestNegative)
            largestNegative = x;
    }

    if (smallestPositive != infinity && largestNegative != -infinity)
    {
        *low = largestNegative;
        *high = smallestPositive;
    }
}
} // namespace QLM::DSP
