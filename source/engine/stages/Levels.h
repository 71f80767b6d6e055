#pragma once

namespace QLM::Plovex
{
/** The input's level into the amplifier model; the decimated result is divided by it
    again on the way out. */
inline constexpr double inputScale = 8.701429844;

/** +14 dB: the VU needle's reference for the input and output levels. */
inline constexpr double meterScale = 5.011872336;
} // namespace QLM::Plovex
