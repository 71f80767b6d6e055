#pragma once

namespace QLM::Plovex::Parameter
{
/** Plovex's parameters by registry index. The same index reaches the engine, the
    editor's controls and the factory presets; hosts and stored state know them by
    their IDs below. Neither may ever change. */
enum Index : int
{
    power,
    link,
    externalSidechain,
    autoFast,
    ratio,
    meterMode,
    inputGain,
    outputGain,
    attack,
    release,
    sidechainHighpass,
    mix
};

constexpr int count = 12;

/** Parameter IDs by index, equal to their display names, with their exact capitals. */
constexpr const char* IDS[count] = { "Power",      "Link",        "External Sidechain", "Auto Fast",
                                     "Ratio",      "Meter Mode",  "Input gain",         "Output Gain",
                                     "Attack",     "Release",     "Sidechain Highpass", "Mix" };

/** The read-only gain-reduction meter the host shows; not an engine parameter. */
constexpr const char* gainReductionId = "Gain Reduction";
} // namespace QLM::Plovex::Parameter
