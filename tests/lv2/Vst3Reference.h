#pragma once

// The built VST3, loaded through the framework's VST3 hosting: what the LV2 must
// match, sample for sample and byte for byte.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace QLM::Test
{
class Vst3Reference
{
public:
    /** Loaded at this rate and block bound, with the sidechain as given (0 or 2). */
    Vst3Reference (double sampleRate, int maxBlock, int sidechainChannels);
    ~Vst3Reference();

    bool isValid() const noexcept { return plugin != nullptr; }

    /** Sets a parameter by ID to a plain value (0..1, or a choice index), as a host's automation does. */
    void setPlain (const juce::String& id, float plain);
    float plain (const juce::String& id);

    /** Runs one block: the inputs (main, then sidechain) in, the two outputs out. */
    void run (const std::vector<const float*>& inputs, float* outLeft, float* outRight, int numSamples);

    /** The stored-state bytes the plug-in itself wrote, asked of its VST3 component
        (without the wrapper's trailer). */
    juce::MemoryBlock storedState();

    /** Gives the plug-in stored-state bytes as a host restores a project: as its
        VST3 component's state. */
    void restoreStoredState (const juce::MemoryBlock& bytes);

    std::unique_ptr<juce::AudioPluginInstance> plugin;

private:
    juce::AudioProcessorParameter* find (const juce::String& id);

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace QLM::Test
