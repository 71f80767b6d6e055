// The compressor engine inside the real processor: bus layouts, float against
// double, and processing without heap allocation.

#include "support/AllocationCounter.h"

#include "dsp/BaseDsp.h"
#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"
#include "support/BusLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

using QLM::PlovexProcessor;

namespace
{
struct Rig
{
    Rig (int in, int out, int sidechain, double rate = 44100.0, int block = 256)
        : numSamples (block)
    {
        EXPECT_TRUE (p->setBusesLayout (QLM::Test::layoutOf (in, out, sidechain)));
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
    const auto* ids = QLM::Plovex::Parameter::IDS;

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
            const auto* id = ids[block % QLM::Plovex::Parameter::count];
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
                engine.parameterChanged (block % QLM::Plovex::Parameter::count, (float) ((block * 5) % 7) / 6.0f);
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

TEST (PlovexEngineInProcessor, ReportsItsLatencyBeforeAnyPreparation)
{
    // Hosts that read the latency once, when the plug-in is inserted, see it at once;
    // preparations never change it.
    PlovexProcessor p;
    EXPECT_EQ (p.getLatencySamples(), 32);

    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            latencyChanges += details.latencyChanged ? 1 : 0;
        }
        int latencyChanges = 0;
    } listener;

    p.addListener (&listener);
    for (const double rate : { 44100.0, 96000.0, 0.0, 48000.0 })
    {
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), 32) << rate;
    }
    p.removeListener (&listener);
    EXPECT_EQ (listener.latencyChanges, 0);
}

TEST (PlovexEngineInProcessor, EveryLayoutRoutesMainOutputAndKeyByBus)
{
    // A distinct signal on every input channel: quiet main channels, a loud key. Main
    // input channels come first in the buffer, then the sidechain's; anything beyond
    // the inputs is an output-only channel holding stale data.
    const auto fill = [] (int inputs) {
        return [inputs] (int c, int n) {
            const double frequencies[] = { 200.0, 330.0, 90.0, 120.0 };
            if (c >= inputs)
                return 1000.0; // stale
            return (double) tone (c, n, frequencies[c], 0.02f + 0.4f * (float) (c >= 2));
        };
    };

    for (const bool keyOn : { false, true })
        for (int in = 1; in <= 2; ++in)
            for (int out = 1; out <= 2; ++out)
                for (int sidechain = 0; sidechain <= 2; ++sidechain)
                {
                    const auto what = std::to_string (in) + " in, " + std::to_string (out) + " out, "
                                      + std::to_string (sidechain) + " sidechain, key " + (keyOn ? "on" : "off");

                    // The same main channels and key through a layout with as many outputs as inputs.
                    Rig rig (in, out, sidechain), reference (in, in, sidechain);
                    for (auto* r : { &rig, &reference })
                    {
                        r->set ("Input gain", 1.0f);
                        r->set ("Ratio", 1.0f);
                        r->set ("External Sidechain", keyOn ? 1.0f : 0.0f);
                    }

                    // Sidechain channels sit after the main ones: map the signals there.
                    auto signal = [&] (int mainInputs) {
                        return [=] (int c, int n) {
                            const int role = c < mainInputs ? c : c < mainInputs + sidechain ? 2 + (c - mainInputs) : 99;
                            return fill (4) (role, n);
                        };
                    };
                    const auto played = rig.play<double> (40, signal (in));
                    const auto expected = reference.play<double> (40, signal (in));

                    for (int s = 0; s < played.getNumSamples(); ++s)
                    {
                        const double left = expected.getSample (0, s);
                        const double right = expected.getSample (in - 1, s);
                        for (int o = 0; o < out; ++o)
                        {
                            const double want = out >= in ? expected.getSample (std::min (o, in - 1), s) : 0.5 * (left + right);
                            ASSERT_EQ (played.getSample (o, s), want) << what << ", output " << o << ", sample " << s;
                        }
                    }

                    // Only a sidechain bus keys the compressor.
                    const double reduction = rig.p->dsp->getHostMeterValue (0);
                    if (keyOn && sidechain > 0)
                        EXPECT_GT (reduction, 0.5) << what;
                    else
                        EXPECT_LT (reduction, 0.1) << what;
                }
}

TEST (PlovexEngineInProcessor, FirstBlockAfterARebuildPlaysTheUsersSettings)
{
    // A 1 kHz sine at -20 dBFS with "Input gain" 0.9 and "Output Gain" 0.3: a host
    // re-prepares for an offline render at another rate and block size, and the render
    // must start as an instance that has been running with these settings for seconds.
    const auto useTheSettings = [] (Rig& rig) {
        rig.set ("Input gain", 0.9f);
        rig.set ("Output Gain", 0.3f);
    };
    const auto sine = [] (int, int n) { return 0.1 * std::sin (2.0 * 3.141592653589793 * 1000.0 * n / 96000.0); };

    Rig rerendered (2, 2, 0, 44100.0, 512);
    useTheSettings (rerendered);
    rerendered.play<double> (20, sine);
    rerendered.p->prepareToPlay (96000.0, 256);
    rerendered.numSamples = 256;
    const auto played = rerendered.play<double> (125, sine);

    Rig running (2, 2, 0, 96000.0, 256);
    useTheSettings (running);
    running.play<double> (1125, [] (int, int) { return 0.0; }); // three seconds of silence
    const auto expected = running.play<double> (125, sine);

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < played.getNumSamples(); ++s)
            ASSERT_NEAR (played.getSample (c, s), expected.getSample (c, s), 1e-12) << "channel " << c << " sample " << s;

    // The first 20 ms play near the settled level (about -27 dBFS), not the defaults'
    // -13 dBFS; only the compressor's own attack remains.
    const auto levelOver = [&] (double from, double to) {
        const int start = 32 + (int) (from * 96000.0), length = (int) ((to - from) * 96000.0);
        double energy = 0.0;
        for (int s = start; s < start + length; ++s)
            energy += played.getSample (0, s) * played.getSample (0, s);
        return 10.0 * std::log10 (2.0 * energy / length);
    };
    EXPECT_LT (levelOver (0.0, 0.02), -22.0);
    EXPECT_NEAR (levelOver (0.2, 0.3), -27.0, 0.5);
}

TEST (PlovexEngineInProcessor, SilenceStaysSilentFromTheFirstSampleAfterAnyPreparation)
{
    const double limit = std::pow (10.0, -140.0 / 20.0);
    Rig rig (2, 2, 2, 44100.0, 512);
    rig.set ("Auto Fast", 1.0f);
    rig.set ("Input gain", 1.0f);

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 48000.0 })
    {
        rig.p->prepareToPlay (rate, 512);
        const auto out = rig.play<float> ((int) (rate / 512), [] (int, int) { return 0.0; });
        for (int c = 0; c < 2; ++c)
            EXPECT_LT (out.getMagnitude (c, 0, out.getNumSamples()), limit) << rate;
    }
}

TEST (PlovexEngineInProcessor, SwitchingBetweenAAndBGlidesWithoutAStep)
{
    // A 1 kHz sine at -12 dBFS. A is the defaults; B drives harder into another ratio,
    // with other times, a lower output and part of the dry signal. A step in the
    // output (a click) shows as a second difference far above what the tone itself
    // has: about 0.004 for this tone.
    Rig rig (2, 2, 0, 48000.0, 256);
    const auto sine = [] (int c, int n) { return 0.25 * std::sin (2.0 * 3.141592653589793 * 1000.0 * n / 48000.0 + c); };

    rig.p->selectSlot (QLM::SettingsSlots::b);
    const std::pair<const char*, float> settingsB[] { { "Input gain", 0.8f }, { "Output Gain", 0.3f }, { "Ratio", 1.0f },
                                                      { "Attack", 0.1f }, { "Release", 0.9f }, { "Mix", 0.6f } };
    for (const auto& [id, value] : settingsB)
        rig.set (id, value);
    rig.p->selectSlot (QLM::SettingsSlots::a);

    const int blocksPerPart = 75; // 0.4 s
    juce::AudioBuffer<float> parts[3];
    int played = 0;
    const auto playPart = [&] (juce::AudioBuffer<float>& into) {
        into = rig.play<float> (blocksPerPart, [&] (int c, int n) { return sine (c, played * rig.numSamples + n); });
        played += blocksPerPart;
    };

    rig.play<float> (blocksPerPart, sine); // settle on A
    played = blocksPerPart;
    playPart (parts[0]);
    rig.p->selectSlot (QLM::SettingsSlots::b);
    playPart (parts[1]);
    rig.p->selectSlot (QLM::SettingsSlots::a);
    playPart (parts[2]);

    // Largest second difference over [from, to) samples of a part, across both channels.
    const auto roughness = [] (const juce::AudioBuffer<float>& part, int from, int to) {
        float largest = 0.0f;
        for (int c = 0; c < part.getNumChannels(); ++c)
            for (int s = juce::jmax (2, from); s < to; ++s)
                largest = juce::jmax (largest, std::abs (part.getSample (c, s) - 2.0f * part.getSample (c, s - 1) + part.getSample (c, s - 2)));
        return largest;
    };

    const int length = parts[0].getNumSamples(), settled = length - 4800;
    const float steadyA = roughness (parts[0], settled, length), steadyB = roughness (parts[1], settled, length);
    const float intoB = roughness (parts[1], 0, 4800), backToA = roughness (parts[2], 0, 4800);
    const auto steady = juce::jmax (steadyA, steadyB);

    // Measured: about 1.5 times the steady figure into B and 1.3 back to A; with the
    // controls' glide taken out, 15 and 70 times.
    EXPECT_LT (intoB, 3.0f * steady) << "steady " << steady;
    EXPECT_LT (backToA, 3.0f * steady) << "steady " << steady;
}
