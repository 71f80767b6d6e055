#pragma once

namespace QLM::Plovex
{
/** Gain taper: nine equal knob segments, -144 dB at 0, then 6 dB steps up to 0 dB. */
inline constexpr double LOGTAPER[10] = { -144.0, -48.0, -42.0, -36.0, -30.0, -24.0, -18.0, -12.0, -6.0, 0.0 };

/** Sidechain high-pass corner taper in hertz: six equal knob segments. */
inline constexpr double SCCUTOFFTABLE[7] = { 7.5, 40.0, 80.0, 125.0, 250.0, 500.0, 1000.0 };
} // namespace QLM::Plovex
