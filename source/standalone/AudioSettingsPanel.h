#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace QLM
{
/** The contents of "Audio/MIDI Settings...": the framework's device selector (audio
    system, device, the channels of every bus, rate and block size) under the
    "Mute audio input" switch that keeps a microphone from feeding the speakers. */
class AudioSettingsPanel final : public juce::Component
{
public:
    AudioSettingsPanel (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels,
                        juce::Value& muteInput);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    /** As tall as the selector needs for what the current device offers. */
    void setToRecommendedSize();

private:
    int muteRowHeight() const;

    juce::AudioDeviceSelectorComponent selector;
    juce::Label muteLabel { "Feedback Loop:", "Feedback Loop:" };
    juce::ToggleButton muteButton { "Mute audio input" };
    bool isResizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsPanel)
};
} // namespace QLM
