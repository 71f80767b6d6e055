#pragma once

#include "Lanes.h"

#include <cstring>

// Four doubles in one register (AVX2 on x86-64): two channel pairs, or one pair at two
// neighbouring taps or phases. Code that uses them lives in functions marked
// QLM_WIDE, compiled for AVX2 next to the plain SSE2 code and chosen at run time,
// so the plug-in still runs on every x86-64 machine. The wide kernels add and
// multiply the same numbers in the same order as the plain ones (no fused
// multiply-add): both give bit-identical output.
//
// Built with gcc only: the sample loop is written once for both kernels, and clang
// refuses to compile its plain copy, which names wide helpers it never runs (gcc only
// notes the ABI). A clang build, such as the sanitizer tree, runs the plain kernels.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
  #define QLM_HAS_WIDE_VECTORS 1
  // A function that runs a whole loop on wide vectors: everything it calls, wide
  // helpers included, is compiled into it.
  #define QLM_WIDE_TARGET __attribute__ ((target ("avx2"), flatten))
  #define QLM_WIDE __attribute__ ((target ("avx2"))) inline
#else
  #define QLM_HAS_WIDE_VECTORS 0
#endif

namespace QLM::DSP
{
/** True when this machine runs the wide kernels. */
inline bool hasWideVectors() noexcept
{
#if QLM_HAS_WIDE_VECTORS
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported;
#else
    return false;
#endif
}

#if QLM_HAS_WIDE_VECTORS
using Quad = double __attribute__ ((vector_size (32)));

/** Two consecutive Lanes from memory, in order. */
QLM_WIDE Quad loadQuad (const Lanes* p) noexcept
{
    Quad q;
    std::memcpy (&q, p, sizeof (q));
    return q;
}

/** Four doubles from memory, in order. */
QLM_WIDE Quad loadQuad (const double* p) noexcept
{
    Quad q;
    std::memcpy (&q, p, sizeof (q));
    return q;
}

/** Two consecutive Lanes from memory, the second first. */
QLM_WIDE Quad loadQuadReversed (const Lanes* p) noexcept
{
    const Quad q = loadQuad (p);
    return __builtin_shufflevector (q, q, 2, 3, 0, 1);
}

QLM_WIDE Quad join (Lanes low, Lanes high) noexcept { return Quad { low[0], low[1], high[0], high[1] }; }
QLM_WIDE Lanes lowHalf (Quad q) noexcept { return Lanes { q[0], q[1] }; }
QLM_WIDE Lanes highHalf (Quad q) noexcept { return Lanes { q[2], q[3] }; }

/** The two halves exchanged. */
QLM_WIDE Quad swapHalves (Quad q) noexcept
{
    return __builtin_shufflevector (q, q, 2, 3, 0, 1);
}

/** The two halves added, low + high: a pair of partial sums folded into one. */
QLM_WIDE Lanes foldHalves (Quad q) noexcept { return lowHalf (q) + highHalf (q); }

QLM_WIDE Quad quadMin (Quad a, Quad b) noexcept { return b < a ? b : a; }
QLM_WIDE Quad quadMax (Quad a, Quad b) noexcept { return a < b ? b : a; }
#endif
} // namespace QLM::DSP
