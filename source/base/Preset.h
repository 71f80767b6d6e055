#pragma once

#include <juce_core/juce_core.h>

namespace QLM
{
/** A factory preset: normalised values by parameter index. */
struct Preset
{
    static constexpr int maxValues = 64;

    juce::String name;
    float values[maxValues] {};
    int numValues = 0;
};
} // namespace QLM
