#pragma once

#include "Lanes.h"

// Four doubles in one register (AVX2 on x86-64): two channel pairs, or one pair at two
// neighbouring taps or phases. The sample loop is a template over its lane type; its
// wide copy is compiled for AVX2 next to the plain SSE2 copy and chosen at run time,
// so the plug-in still runs on every x86-64 machine. The wide kernels add and
// multiply the same numbers in the same order as the plain ones (no fused
// multiply-add): both give bit-identical output.
//
// Built with gcc only. A clang build, such as the sanitizer tree, runs the plain
// kernels.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
  #define QLM_HAS_WIDE_VECTORS 1
  // The wide sample loop: everything it calls is compiled into it, for AVX2.
  #define QLM_WIDE_TARGET __attribute__ ((target ("avx2"), flatten))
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

/** Two channel pairs in one register, low pair first. */
using Quad = double __attribute__ ((vector_size (32)));
} // namespace QLM::DSP
