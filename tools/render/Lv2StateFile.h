#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace QLM::Render
{
/** The plug-in's stored-state bytes in a state an LV2 host saved (a Turtle file, as
    lilv and the hosts built on it write it): under the LV2 plug-in's key, or under
    the key 3.0.0's LV2 used. Nothing when the text is not Turtle or holds neither. */
std::optional<juce::MemoryBlock> storedStateInLv2State (const juce::String& turtle);
} // namespace QLM::Render
