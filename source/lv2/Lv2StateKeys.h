#pragma once

#include <juce_core/juce_core.h>

namespace QLM::Lv2
{
/** The key the LV2 plug-in stores its stored-state bytes under (an atom:Chunk,
    which a host's saved state writes as base64). */
inline juce::String storedStateKey()
{
    return juce::String (JucePlugin_LV2URI) + "#storedState";
}

/** The key 3.0.0's framework-built LV2 used: the same bytes as the framework's own
    base64 text ("size.chars"), an atom:String. */
inline juce::String legacyStateKey()
{
    return juce::String (JucePlugin_LV2URI) + ":StateString";
}
} // namespace QLM::Lv2
