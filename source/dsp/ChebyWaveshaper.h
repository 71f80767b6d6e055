#pragma once

namespace QLM::DSP
{
/** Turns Chebyshev harmonic weights into power-series coefficients.

    Writes order + 1 coefficients c such that sum c[i] x^i equals
    sum harmonics[k] T_k(x / scale): a sine of amplitude `scale` then comes out
    with harmonic k at amplitude |harmonics[k]|. An order below 1 writes nothing. */
void chebyWaveshaper (int order, double* coefficients, const double* harmonics, double scale);

/** Finds the monotonic range of the polynomial around 0: the zeros of its derivative
    nearest to 0 on either side. Both limits are set to 0 and stay 0 unless a negative
    and a positive real zero both exist. */
void chebyLimits (int order, const double* coefficients, double* low, double* high);
} // namespace QLM::DSP
