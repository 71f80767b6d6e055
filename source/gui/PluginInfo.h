#pragma once

#include <juce_core/juce_core.h>

namespace QLM
{
/** What the "Plugin/DAW Info..." box shows, gathered apart from where it comes from,
    so that the text can be built for any processor state. */
struct PluginInfo
{
    juce::String name, version, buildNumber;
    int wrapperType = 0;          // juce::AudioProcessor::WrapperType as a number
    juce::String operatingSystem; // the system's name and version
    juce::String processorModel;  // juce::SystemStats::getCpuModel()
    juce::String processorVendor; // juce::SystemStats::getCpuVendor()
    juce::String hostDescription; // empty or "Unknown" when the host is not recognised
    int lastNumInputChannels = 0, lastNumOutputChannels = 0, lastBlockSize = 0;
    double lastSampleRate = 0.0;

    /** The text users paste into bug reports, one piece per line. */
    juce::String toText() const;

    /** The running wrapper's name: "VST3", "LV2", "Standalone" and so on; empty for a
        type the table does not know. */
    static juce::String formatName (int wrapperType);

    /** This machine's operating system: its pretty name (from /etc/os-release) and the
        kernel's release, e.g. "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64". */
    static juce::String operatingSystemDescription();
};
} // namespace QLM
