#include "PluginInfo.h"

#include <cmath>
#include <sys/utsname.h>

namespace QLM
{
namespace
{
/** The rate cut to whole hertz, never rounded: 88199.9 Hz shows as 88199. A rate no
    host can mean (not a number, or beyond any integer) shows as 0. */
juce::int64 wholeHertz (double rate)
{
    return std::isfinite (rate) && std::abs (rate) < 9.0e18 ? (juce::int64) rate : 0;
}
} // namespace

juce::String PluginInfo::toText() const
{
    const auto host = hostDescription.isEmpty() ? juce::String ("Unknown") : hostDescription;

    juce::String text;
    text << "Plugin: " << name
         << "\nVersion: " << version << " BUILD " << buildNumber
         << "\nFormat: " << formatName (wrapperType)
         << "\n\nOS: " << operatingSystem << " (" << processorModel << " " << processorVendor << ")"
         << "\n\nHost: " << host
         << "\n\nChannel Config: " << lastNumInputChannels << "-" << lastNumOutputChannels
         << "\nBlocksize: " << lastBlockSize << " Samples"
         << "\nSamplerate: " << wholeHertz (lastSampleRate) << " Hz";
    return text;
}

juce::String PluginInfo::formatName (int wrapperType)
{
    static const char* const names[] = { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    return wrapperType >= 0 && wrapperType < (int) std::size (names) ? names[wrapperType] : "";
}

juce::String PluginInfo::operatingSystemDescription()
{
    juce::String name;

    // The system's own description, where the standard places it (the second is the
    // fallback the standard names when the first is missing).
    for (const auto* release : { "/etc/os-release", "/usr/lib/os-release" })
    {
        for (const auto& line : juce::StringArray::fromLines (juce::File (release).loadFileAsString()))
            if (line.startsWith ("PRETTY_NAME="))
                name = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();

        if (name.isNotEmpty())
            break;
    }

    if (name.isEmpty())
        name = juce::SystemStats::getOperatingSystemName();

    utsname system {};
    if (uname (&system) == 0)
        name << " " << system.release;

    return name;
}
} // namespace QLM
