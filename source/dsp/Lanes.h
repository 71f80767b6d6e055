#pragma once

namespace QLM::DSP
{
/** Two channels side by side in one vector register (SSE2 on x86-64, NEON on
    ARM64). The engine runs a stereo pair through the recursive filters, the
    detector and the FIR sums together, which halves the instruction count
    without changing any channel's order of operations. */
using Lanes = double __attribute__ ((vector_size (16)));
using LaneMask = long long __attribute__ ((vector_size (16)));

inline double lane (Lanes v, int i) noexcept { return v[static_cast<unsigned long> (i)]; }
inline void setLane (Lanes& v, int i, double x) noexcept { v[static_cast<unsigned long> (i)] = x; }

inline Lanes broadcast (double x) noexcept { return Lanes { x, x }; }

/** The two lanes exchanged. */
inline Lanes swapLanes (Lanes v) noexcept { return __builtin_shufflevector (v, v, 1, 0); }

inline Lanes select (LaneMask mask, Lanes ifTrue, Lanes ifFalse) noexcept { return mask ? ifTrue : ifFalse; }
} // namespace QLM::DSP
