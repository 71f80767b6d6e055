#pragma once

#include <juce_core/juce_core.h>

namespace QLM::Vst3Presets
{
/** The class ID hosts match a preset file against: the framework's VST3 component
    ID for our manufacturer and plug-in codes, as 32 hexadecimal digits. */
juce::String componentClassId (int manufacturerCode, int pluginCode);

/** A `.vstpreset` file: the header with the class ID, one component-state chunk
    ("Comp") holding `componentState` as the plug-in's getState writes it, and the
    chunk list hosts read to find it. */
juce::MemoryBlock presetFile (const juce::String& classId, const juce::MemoryBlock& componentState);

/** A file name for a preset named `name` (characters hosts cannot put in a file
    name become "_"). */
juce::String fileNameFor (const juce::String& name);
} // namespace QLM::Vst3Presets
