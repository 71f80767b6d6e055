#pragma once

// A host's audio thread for the hosting tests and the screenshot tool: a loud tone
// through the plug-in, about as fast as real time.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace QLM::Test
{
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, int blockSize, double sampleRate)
        : plugin (p), samplesPerBlock (blockSize), rate (sampleRate)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, samplesPerBlock);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (! stop)
        {
            buffer.clear();
            for (int s = 0; s < samplesPerBlock; ++s)
            {
                const auto x = (float) (0.7 * std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
                for (int c = 0; c < juce::jmin (2, channels); ++c)
                    buffer.setSample (c, s, x);
            }

            plugin.processBlock (buffer, midi);
            ++blocks;

            // About as fast as real time, so that the needle moves as it would (this
            // paces the simulated device; nothing waits on it).
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    juce::AudioPluginInstance& plugin;
    const int samplesPerBlock;
    const double rate;
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace QLM::Test
