#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace QLM
{
class PlovexProcessor;
}

namespace QLM::Render
{
/** The processor's settings for a render, read once from the command line and
    then given to every file's own processor the way a host gives them: a stored
    state or a factory program first, then each parameter's value. */
class ProcessorSettings
{
public:
    /** Reads --preset and every --set against a scratch processor; the first
        problem (an unknown preset or ID, a text its parameter cannot read) fails it. */
    static juce::Result read (const RenderOptions& options, ProcessorSettings& settings);

    /** Takes the state that --state names; fails if the file is not one. */
    juce::Result loadState (const juce::File& file);

    /** Sets up a processor that nothing has played through yet. */
    void applyTo (PlovexProcessor& processor) const;

private:
    struct Value
    {
        juce::String id;
        float normalised;
    };

    juce::MemoryBlock state;
    std::optional<int> program;
    std::vector<Value> values;
};
} // namespace QLM::Render
