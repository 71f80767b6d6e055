#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace QLM
{
/** The audio ports a program opens for a processor, named after its buses: a mono
    bus gives one port with the bus's name ("Input"), a stereo bus one per channel
    ("Sidechain L", "Sidechain R"). Ports come in the order of the buses' channels
    in the processor's buffer: the main input first, then the sidechain. Only the
    main buses' ports are wired to the machine's own inputs and outputs; any other
    bus is left for the user to connect. */
struct BusPorts
{
    struct Port
    {
        juce::String name;
        bool onMainBus = false;
    };

    std::vector<Port> inputs, outputs;

    /** The ports of every enabled bus of `processor`. */
    static BusPorts of (const juce::AudioProcessor& processor);

    juce::StringArray inputNames() const;
    juce::StringArray outputNames() const;
};
} // namespace QLM
