// The compressor engine inside the real processor: bus layouts, float against
// double, and processing without heap allocation.

#include "support/AllocationCounter.h"

#include "dsp/BaseDsp.h"
#include "product/PlovexProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using QLM::PlovexProcessor;

namespace
{
juce::AudioChannelSet setOf (int channels)
{
    return channels == 0 ? juce::AudioChannelSet::disabled()
                         : channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

struct Rig
{
    Rig (int in, int out, int sidechain, double rate = 44100.0, int block = 256)
        : numSamples (block)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (setOf (in));
        layout.inputBuses.add (setOf (sidechain));
        layout.outputBuses.add (setOf (out));
        EXPECT_TRUE (p->setBusesLayout (layout));
        p->prepareToPlay (rate, block);
    }

    void set (const char* id, float normalised) { p->parameterState.getParameter (id)->setValueNotifyingHost (normalised); }

    int channels() const { return std::max (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels()); }

    /** Fills channel c of each block from fill (c, sample index) and processes it. */
    template <typename Sample, typename Fill>
    juce::AudioBuffer<Sample> play (int blocks, Fill fill)
    {
        juce::AudioBuffer<Sample> all (channels(), blocks * numSamples);
        juce::AudioBuffer<Sample> buffer (channels(), numSamples);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < channels(); ++c)
                for (int s = 0; s < numSamples; ++s)
                    buffer.setSample (c, s, (Sample) fill (c, b * numSamples + s));
            p->processBlock (buffer, midi);
            for (int c = 0; c < channels(); ++c)
                all.copyFrom (c, b * numSamples, buffer, c, 0, numSamples);
        }
        return all;
    }

    std::unique_ptr<PlovexProcessor> p = std::make_unique<PlovexProcessor>();
    int numSamples;
};

float tone (int channel, int n, double frequency, float level)
{
    return level * (float) std::sin (0.0001424758 * frequency * n + channel);
}
} // namespace

TEST (PlovexEngineInProcessor, LayoutsReachTheEngine)
{
    const struct
    {
        int in, out, sidechain, engineInputs, engineOutputs;
    } layouts[] = { { 1, 1, 0, 1, 1 }, { 2, 2, 0, 2, 2 }, { 2, 2, 2, 4, 2 }, { 1, 1, 1, 2, 1 } };

    for (const auto& l : layouts)
    {
        Rig rig (l.in, l.out, l.sidechain);
        EXPECT_EQ (rig.p->dsp->numInputChannels, l.engineInputs);
        EXPECT_EQ (rig.p->dsp->numOutputChannels, l.engineOutputs);
        EXPECT_EQ (rig.p->getLatencySamples(), 32);

        rig.set ("Input gain", 1.0f);
        rig.set ("Ratio", 1.0f); // "All"
        const auto out = rig.play<float> (200, [&] (int c, int n) { return c < l.in ? tone (c, n, 200, 0.9f) : 0.0f; });

        EXPECT_GT (rig.p->dsp->getHostMeterValue (0), 0.3) << l.in << "/" << l.out << "/" << l.sidechain;
        for (int c = 0; c < l.out; ++c)
            for (int s = 0; s < out.getNumSamples(); ++s)
                ASSERT_TRUE (std::isfinite (out.getSample (c, s)));
    }
}

TEST (PlovexEngineInProcessor, StereoSidechainKeysTheCompressor)
{
    for (const bool keyOn : { false, true })
    {
        Rig rig (2, 2, 2);
        rig.set ("Input gain", 1.0f);
        rig.set ("Ratio", 1.0f);
        rig.set ("External Sidechain", keyOn ? 1.0f : 0.0f);

        // Quiet main signal, loud key on the sidechain bus (channels 2 and 3).
        rig.play<float> (200, [] (int c, int n) { return c < 2 ? tone (c, n, 440, 0.01f) : tone (c, n, 100, 1.0f); });
        if (keyOn)
            EXPECT_GT (rig.p->dsp->getHostMeterValue (0), 0.5);
        else
            EXPECT_EQ (rig.p->dsp->getHostMeterValue (0), 0.0);
    }
}

TEST (PlovexEngineInProcessor, FloatAndDoubleGiveTheSameResult)
{
    Rig a (2, 2, 2), b (2, 2, 2);
    for (auto* rig : { &a, &b })
    {
        rig->set ("Input gain", 0.85f);
        rig->set ("External Sidechain", 1.0f);
        rig->set ("Auto Fast", 1.0f);
        rig->set ("Mix", 0.7f);
    }

    auto fill = [] (int c, int n) { return tone (c, n, 150.0 + 40.0 * c, 0.7f) * (n % 9000 < 4000 ? 1.0f : 0.1f); };
    const auto floats = a.play<float> (150, fill);
    const auto doubles = b.play<double> (150, fill);

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < floats.getNumSamples(); ++s)
            ASSERT_EQ (floats.getSample (c, s), (float) doubles.getSample (c, s)) << "channel " << c << " sample " << s;
    EXPECT_EQ (a.p->dsp->getHostMeterValue (0), b.p->dsp->getHostMeterValue (0));
    EXPECT_EQ (a.p->dsp->getMeterValue (0), b.p->dsp->getMeterValue (0));
}

TEST (PlovexEngineInProcessor, ProcessingAllocatesNothing)
{
    const char* ids[] = { "Power",      "Link",        "External Sidechain", "Auto Fast", "Ratio",   "Meter Mode",
                          "Input gain", "Output Gain", "Attack",             "Release",   "Sidechain Highpass", "Mix" };

    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        Rig rig (2, 2, 2, rate, 512);
        juce::AudioBuffer<float> floats (4, 512);
        juce::AudioBuffer<double> doubles (4, 512);
        juce::MidiBuffer midi;
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s < 512; ++s)
            {
                floats.setSample (c, s, tone (c, s, 300, 0.8f));
                doubles.setSample (c, s, tone (c, s, 300, 0.8f));
            }

        size_t processorAllocations = 0, engineAllocations = 0, engineLocks = 0;
        auto& engine = *rig.p->dsp;

        for (int block = 0; block < 60; ++block)
        {
            // The host moves every control between blocks, outside the count.
            const auto* id = ids[block % 12];
            rig.set (id, (float) ((block * 7) % 11) / 10.0f);

            {
                QLM::Test::AllocationCounter::ScopedCount count;
                rig.p->processBlock (floats, midi);
                rig.p->processBlock (doubles, midi);
                processorAllocations += count.allocations();
            }
            {
                // The engine on its own: parameter delivery, all four process calls, meters.
                float* f[4] = { floats.getWritePointer (0), floats.getWritePointer (1), floats.getWritePointer (2),
                                floats.getWritePointer (3) };
                double* d[4] = { doubles.getWritePointer (0), doubles.getWritePointer (1), doubles.getWritePointer (2),
                                 doubles.getWritePointer (3) };
                QLM::Test::AllocationCounter::ScopedCount count;
                engine.parameterChanged (block % 12, (float) ((block * 5) % 7) / 6.0f);
                engine.processFloat (512, f, f);
                engine.processDouble (512, d, d);
                engine.processBypassedFloat (512, f, f);
                engine.processBypassedDouble (512, d, d);
                (void) engine.getHostMeterValue (0);
                (void) engine.getMeterValue (0);
                engineAllocations += count.allocations();
                engineLocks += count.locks();
            }
        }

        EXPECT_EQ (processorAllocations, 0u) << rate;
        EXPECT_EQ (engineAllocations, 0u) << rate;
        EXPECT_EQ (engineLocks, 0u) << rate;
    }
}
