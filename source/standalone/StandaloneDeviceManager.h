#pragma once

#include "BusPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace QLM
{
/** The audio systems the Standalone program offers: JACK first, then the framework's
    own (ALSA on Linux). With no saved audio settings the framework starts the first
    system that has a device, so a running JACK server is chosen, and ALSA otherwise. */
class StandaloneDeviceManager final : public juce::AudioDeviceManager
{
public:
    StandaloneDeviceManager (const juce::String& clientName, BusPorts ports);

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    const juce::String clientName;
    const BusPorts ports;
};
} // namespace QLM
