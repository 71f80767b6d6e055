#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace QLM::Test
{
/** A processor with Plovex's three buses (stereo "Input", "Output" and "Sidechain")
    that records what each of its input channels last held, and plays each sidechain
    channel, doubled, on the output channel of the same side. Lock-free and
    allocation-free, so that what a test counts around it is the player's own. */
class BusRecorder final : public juce::AudioProcessor
{
public:
    static constexpr int inputChannels = 4;

    BusRecorder()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                    .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "BusRecorder"; }
    void prepareToPlay (double rate, int block) override
    {
        preparedRate = rate;
        preparedBlockSize = block;
        // Counted last, so a reader that sees the new count also sees the rate and block size
        // stored before it.
        ++preparations;
    }
    void releaseResources() override { ++releases; }

    using juce::AudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int n = buffer.getNumSamples();

        // A block equal to the prepared size is fine: after preparing for 256, 256 samples count
        // nothing and 512 count one.
        if (n > preparedBlockSize.load())
            oversizedBlocks++;

        channelsSeen = buffer.getNumChannels();

        // Must run before the loop below, which overwrites channels 0 and 1: with 0.1 on Input L
        // and 0.3 on Sidechain L, last[0] would otherwise read 0.6. An empty block records 0.
        for (int c = 0; c < inputChannels && c < buffer.getNumChannels(); ++c)
            last[c] = n > 0 ? buffer.getSample (c, n - 1) : 0.0f;

        for (int s = 0; s < n; ++s)
        {
            const float left = buffer.getSample (2, s), right = buffer.getSample (3, s);
            buffer.setSample (0, s, 2.0f * left);
            buffer.setSample (1, s, 2.0f * right);
        }

        samplesPlayed += n;
    }

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Channels are stored one by one, so a reader may catch values from two different blocks.
    std::atomic<float> last[inputChannels] {};
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBlockSize { 0 };
    std::atomic<int> preparations { 0 }, releases { 0 }, oversizedBlocks { 0 }, channelsSeen { 0 };
    std::atomic<long> samplesPlayed { 0 };
};
} // namespace QLM::Test
