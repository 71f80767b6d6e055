#pragma once

#include "base/UserPresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace QLM::Render
{
/** The processor's factory presets, the user's presets and the parameters as the
    command line names them: lookup by name, number or ID, each parameter's own
    reading of a typed text, and the listings for --list-presets and
    --list-parameters. The user's presets are numbered after the factory ones. */
class ParameterCatalogue
{
public:
    explicit ParameterCatalogue (juce::AudioProcessor& processor,
                                 std::vector<UserPresetStore::Entry> userPresets = {});

    /** A factory preset by its name (any case) or its number as listed; nothing if neither. */
    std::optional<int> findPreset (const juce::String& nameOrNumber) const;

    /** A user's preset by its name (any case) or its number as listed, looked for
        after the factory presets; nothing if neither. */
    std::optional<UserPresetStore::Entry> findUserPreset (const juce::String& nameOrNumber) const;

    /** An engine parameter by its ID (any case); the read-only meter is none. */
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;

    /** The normalised value that `text` means to `parameter` by the parameter's
        own rule, or a message saying why the text cannot be read. */
    struct Reading
    {
        float normalised = 0.0f;
        juce::String error;
    };
    Reading read (juce::RangedAudioParameter& parameter, const juce::String& text) const;

    juce::String presetList() const;
    juce::String parameterList() const;
    juce::String parameterIds() const;

private:
    juce::Array<juce::RangedAudioParameter*> engineParameters() const;
    static bool isMeter (const juce::AudioProcessorParameter& parameter);

    juce::AudioProcessor& processor;
    std::vector<UserPresetStore::Entry> userPresets;
};
} // namespace QLM::Render
