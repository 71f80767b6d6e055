#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace QLM
{
/** Makes one parameter follow another while enabled. Mode 2 (the gain link) moves
    the partner by the same normalised amount in the opposite direction, mode 1 in
    the same direction, any other mode copies the value. Movements made while the
    link is disabled are only recorded, so enabling it never makes the partner jump. */
class ParameterLink : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ParameterLink (juce::AudioProcessorValueTreeState& parameterState,
                   const juce::String& firstParameterId,
                   const juce::String& secondParameterId);
    ~ParameterLink() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    bool updating = false;
    bool enabled = false;
    juce::AudioProcessorValueTreeState& state;
    juce::String firstId;
    juce::String secondId;
    std::atomic<float> lastValues[2];
    int linkMode = 2;

    JUCE_DECLARE_NON_COPYABLE (ParameterLink)
};
} // namespace QLM
