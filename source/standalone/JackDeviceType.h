#pragma once

#include "BusPorts.h"
#include "JackDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>
#include <vector>

namespace QLM
{
/** "JACK" among the audio systems of the settings window. Its one device is the JACK
    server the program would join (named by JACK_DEFAULT_SERVER, else "default"), listed
    only while that server runs; opening it makes the program a client of that server
    with a port for each channel of its buses (see JackDevice). Without the JACK library
    or without a server the list is empty, and nothing else changes. */
class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    JackDeviceType (const juce::String& clientName, BusPorts ports);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** The server a JACK client joins when it names none. */
    static juce::String defaultServerName();

private:
    /** The server of that name with its rate and block size, when it runs (and the
        library is installed). */
    std::optional<JackDevice::Server> visit (const juce::String& serverName) const;

    const juce::String clientName;
    const BusPorts ports;
    std::vector<JackDevice::Server> servers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
} // namespace QLM
