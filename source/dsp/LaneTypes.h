#pragma once

#include "Lanes.h"
#include "WideVectors.h"

#include <cstring>

// A kernel is written once, as a template over its lane type: Lanes (one channel
// pair) or Quad (two pairs side by side, or one pair at two neighbouring taps or
// phases). It is inlined into the sample loop that calls it, so the same body becomes
// SSE2 code in the plain loop and AVX2 code in the wide one.
#define QLM_KERNEL __attribute__ ((always_inline)) inline

// Around lane kernels: they subscript arrays sized by their int template parameters,
// which gcc reports as sign conversions; there are none.
#define QLM_LANE_KERNELS_BEGIN _Pragma ("GCC diagnostic push") _Pragma ("GCC diagnostic ignored \"-Wsign-conversion\"")
#define QLM_LANE_KERNELS_END _Pragma ("GCC diagnostic pop")

QLM_LANE_KERNELS_BEGIN

namespace QLM::DSP
{
/** How many channel pairs a lane type holds: 1 for Lanes, 2 for Quad. */
template <typename V>
inline constexpr int pairsIn = static_cast<int> (sizeof (V) / sizeof (Lanes));

/** Lane-wise min and max with the operand order of std::min / std::max, for a
    double or any lane type. */
template <typename V>
QLM_KERNEL V laneMin (V a, V b) noexcept
{
    return b < a ? b : a;
}

template <typename V>
QLM_KERNEL V laneMax (V a, V b) noexcept
{
    return a < b ? b : a;
}

/** Two pairs side by side, low first. */
template <typename V = Quad>
QLM_KERNEL V join (Lanes low, Lanes high) noexcept
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3);
}

/** Pair i of v, i < pairsIn<V>. */
template <typename V>
QLM_KERNEL Lanes pairOf (V v, int i) noexcept
{
    if constexpr (pairsIn<V> == 1)
        return v;
    else
        return i == 0 ? __builtin_shufflevector (v, v, 0, 1) : __builtin_shufflevector (v, v, 2, 3);
}

/** Pairs x[0], x[1], ... of values in registers, as many as V holds. */
template <typename V>
QLM_KERNEL V gather (const Lanes* x) noexcept
{
    if constexpr (pairsIn<V> == 1)
        return x[0];
    else
        return join (x[0], x[1]);
}

/** The same pair in every pair of V. */
template <typename V>
QLM_KERNEL V repeated (Lanes v) noexcept
{
    const Lanes copies[2] = { v, v };
    return gather<V> (copies);
}

/** V's pairs exchanged: each half of a Quad holds the other's pair. */
template <typename V>
QLM_KERNEL V swapPairs (V v) noexcept
{
    if constexpr (pairsIn<V> == 1)
        return v;
    else
        return __builtin_shufflevector (v, v, 2, 3, 0, 1);
}

/** Pairs p[0], p[1], ... from memory, as many as V holds. */
template <typename V>
QLM_KERNEL V load (const Lanes* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

/** Pairs newest, below[0], below[-1], ... as many as V holds: a descending run whose
    first pair is still in a register. */
template <typename V>
QLM_KERNEL V descendingFrom (Lanes newest, const Lanes* below) noexcept
{
    if constexpr (pairsIn<V> == 1)
        return newest;
    else
        return join (newest, below[0]);
}

/** Pairs p[0], p[-1], ... going down from p. Values stored one pair at a time just
    before (`justStored`) are read one pair at a time, so that the stores forward to
    the loads. */
template <typename V>
QLM_KERNEL V loadDescending (const Lanes* p, bool justStored = false) noexcept
{
    if constexpr (pairsIn<V> == 1)
        return *p;
    else
        return justStored ? join (p[0], p[-1]) : swapPairs (load<V> (p - 1));
}

/** K partial sums of pairs, s0 .. s(K-1), kept in K / pairsIn<V> registers and
    added pairwise at the end: s0 + s1, or (s0 + s1) + (s2 + s3). Every partial sum
    takes its terms in the same order whatever the lane type, so the total is the
    same to the last bit. */
template <int K, typename V>
struct PartialSums
{
    static constexpr int perRegister = pairsIn<V>;
    static_assert (K == 2 || K == 4, "two or four partial sums");

    V parts[K / perRegister] {};

    /** Adds a term to partial sums k .. k + pairsIn<V> - 1. */
    QLM_KERNEL void add (int k, V term) noexcept { parts[k / perRegister] += term; }

    QLM_KERNEL Lanes total() const noexcept
    {
        Lanes s[K];
        for (int k = 0; k < K; ++k)
            s[k] = pairOf (parts[k / perRegister], k % perRegister);

        if constexpr (K == 2)
            return s[0] + s[1];
        else
            return (s[0] + s[1]) + (s[2] + s[3]);
    }
};
} // namespace QLM::DSP

QLM_LANE_KERNELS_END
