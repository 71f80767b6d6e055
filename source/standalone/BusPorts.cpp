/*
 * Flattens a processor's enabled buses into one list of named ports per direction, in bus and
 * channel order. of() builds both lists, and the name functions read them back, so index i in the
 * names is index i in the ports.
 */
#include "BusPorts.h"

namespace QLM
{
namespace
{
void addPorts (std::vector<BusPorts::Port>& ports, const juce::AudioProcessor& processor, bool isInput)
{
    for (int busIndex = 0; busIndex < processor.getBusCount (isInput); ++busIndex)
    {
        const auto* bus = processor.getBus (isInput, busIndex);

        // A disabled bus has no channels in the processor's buffer, so it gets no ports.
        if (bus == nullptr || ! bus->isEnabled())
            continue;

        const auto set = bus->getCurrentLayout();

        for (int channel = 0; channel < set.size(); ++channel)
        {
            auto name = bus->getName();

            if (set.size() > 1)
                name << ' ' << juce::AudioChannelSet::getAbbreviatedChannelTypeName (set.getTypeOfChannel (channel));

            // Bus 0 is the main bus: "Input L" is marked for wiring, "Sidechain L" on bus 1 is
            // not.
            ports.push_back ({ name, busIndex == 0 });
        }
    }
}

juce::StringArray namesOf (const std::vector<BusPorts::Port>& ports)
{
    juce::StringArray names;

    for (const auto& port : ports)
        names.add (port.name);

    return names;
}
} // namespace

BusPorts BusPorts::of (const juce::AudioProcessor& processor)
{
    BusPorts ports;
    addPorts (ports.inputs, processor, true);
    addPorts (ports.outputs, processor, false);
    return ports;
}

juce::StringArray BusPorts::inputNames() const
{
    return namesOf (inputs);
}

juce::StringArray BusPorts::outputNames() const
{
    return namesOf (outputs);
}
} // namespace QLM
