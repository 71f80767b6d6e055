#include "JackDeviceType.h"

#include "JackDevice.h"
#include "JackLibrary.h"

#include <cstdlib>

namespace QLM
{
JackDeviceType::JackDeviceType (const juce::String& name, BusPorts busPorts)
    : juce::AudioIODeviceType ("JACK"),
      clientName (name),
      ports (std::move (busPorts))
{
}

juce::String JackDeviceType::defaultServerName()
{
    const char* named = std::getenv ("JACK_DEFAULT_SERVER");
    return named != nullptr && *named != 0 ? juce::String::fromUTF8 (named) : juce::String ("default");
}

bool JackDeviceType::serverRuns (const juce::String& serverName) const
{
    const auto& jack = JackLibrary::get();

    if (! jack.isLoaded())
        return false;

    // A short visit under a name of its own, which no patchbay needs to keep.
    jack_status_t status {};
    auto* probe = jack.client_open ((clientName + " scan").toRawUTF8(), static_cast<jack_options_t> (JackNoStartServer | JackServerName),
                                    &status, serverName.toRawUTF8());

    if (probe == nullptr)
        return false;

    jack.client_close (probe);
    return true;
}

void JackDeviceType::scanForDevices()
{
    servers.clear();

    const auto server = defaultServerName();

    if (serverRuns (server))
        servers.add (server);
}

juce::StringArray JackDeviceType::getDeviceNames (bool) const
{
    return servers;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return servers.isEmpty() ? -1 : 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return device != nullptr && device->getTypeName() == getTypeName() ? servers.indexOf (device->getName()) : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    if (! servers.contains (name))
        return nullptr;

    return new JackDevice (name, clientName, ports, [this] { callDeviceChangeListeners(); });
}
} // namespace QLM
