#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QLM::Test
{
/** A bus of `channels` channels: 0 is a disabled bus, 1 mono, 2 stereo, more discrete. */
inline juce::AudioChannelSet setOf (int channels)
{
    switch (channels)
    {
        case 0: return juce::AudioChannelSet::disabled();
        case 1: return juce::AudioChannelSet::mono();
        case 2: return juce::AudioChannelSet::stereo();
        default: return juce::AudioChannelSet::discreteChannels (channels);
    }
}

/** Plovex's three buses: main input, sidechain and main output, by channel count. */
inline juce::AudioProcessor::BusesLayout layoutOf (int in, int out, int sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setOf (in));
    layout.inputBuses.add (setOf (sidechain));
    layout.outputBuses.add (setOf (out));
    return layout;
}
} // namespace QLM::Test
