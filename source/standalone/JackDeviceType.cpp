/*
 * Lists the JACK server as an audio device and makes the device object for it. A scan visits the
 * default server and keeps its name, rate and block size in `servers`. The names, the default
 * index and createDevice work from that list alone, so a scan has to come first, and a server that
 * starts or stops shows only after the next one.
 */
#include "JackDeviceType.h"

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

std::optional<JackDevice::Server> JackDeviceType::visit (const juce::String& serverName) const
{
    const auto& jack = JackLibrary::get();

    if (! jack.isLoaded())
        return std::nullopt;

    // A short visit under a name of its own, which no patchbay needs to keep.
    jack_status_t status {};
    // JackNoStartServer keeps a mere scan from launching a server, and JackServerName makes the
    // call read the extra name argument.
    auto* probe = jack.client_open ((clientName + " scan").toRawUTF8(),
                                    static_cast<jack_options_t> (JackNoStartServer | JackServerName), &status,
                                    serverName.toRawUTF8());

    if (probe == nullptr)
        return std::nullopt;

    // The rate and size are read while the probe is still open, since closing it ends the handle.
    JackDevice::Server server { serverName, (double) jack.get_sample_rate (probe), (int) jack.get_buffer_size (probe) };
    jack.client_close (probe);
    return server;
}

void JackDeviceType::scanForDevices()
{
    servers.clear();

    if (auto server = visit (defaultServerName()))
        servers.push_back (*server);
}

juce::StringArray JackDeviceType::getDeviceNames (bool) const
{
    juce::StringArray names;

    for (const auto& server : servers)
        names.add (server.name);

    return names;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return servers.empty() ? -1 : 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // The type is compared as well as the name, because a device of another audio system may also
    // be called "default".
    return device != nullptr && device->getTypeName() == getTypeName() ? getDeviceNames().indexOf (device->getName()) : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    // The caller owns the device. Its callback holds `this`, so this object must outlive it.
    for (const auto& server : servers)
        if (server.name == name)
            return new JackDevice (server, clientName, ports, [this] { callDeviceChangeListeners(); });

    return nullptr;
}
} // namespace QLM
