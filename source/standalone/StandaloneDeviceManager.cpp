/*
 * Puts a JACK device type at the head of the list, then lets the framework append its own; the
 * list owns the new type.
 */
#include "StandaloneDeviceManager.h"

#include "JackDeviceType.h"

namespace QLM
{
StandaloneDeviceManager::StandaloneDeviceManager (const juce::String& name, BusPorts busPorts)
    : clientName (name),
      ports (std::move (busPorts))
{
}

void StandaloneDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    types.add (new JackDeviceType (clientName, ports));
    juce::AudioDeviceManager::createAudioDeviceTypes (types);
}
} // namespace QLM
