// The Standalone program's player: which device channel feeds which of the processor's
// channels (main input, then sidechain), muting, blocks longer than announced, and an
// audio path that neither allocates nor locks.

#include "BusRecorder.h"

#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"
#include "standalone/BusPorts.h"
#include "standalone/StandalonePlayer.h"
#include "support/AllocationCounter.h"
#include "support/BusLayouts.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using QLM::StandalonePlayer;
using QLM::Test::BusRecorder;

/** Device buffers: input channel c holds (c + 1) / 10 throughout; outputs start as noise. */
struct DeviceBuffers
{
    // Builds the channels at their final length first, then takes their addresses. The 0.777 left
    // in the outputs equals no value a test expects, so an output channel the player skips shows
    // up even where silence is expected.
    DeviceBuffers (int inputs, int outputs, int samples)
        : numSamples (samples),
          in ((size_t) inputs, std::vector<float> ((size_t) samples)),
          out ((size_t) outputs, std::vector<float> ((size_t) samples, 0.777f))
    {
        for (size_t c = 0; c < in.size(); ++c)
            std::fill (in[c].begin(), in[c].end(), (float) (c + 1) / 10.0f);

        // These addresses hold only while no channel is resized. Tests may overwrite samples in
        // place, but a copy of this struct would still point into the original's channels.
        for (auto& channel : in)
            inPointers.push_back (channel.data());

        for (auto& channel : out)
            outPointers.push_back (channel.data());
    }

    // Makes one device callback with all the samples at once, whatever block size the player was
    // prepared for. With no channels on a side, the pointer passed may be null and its count is 0.
    void play (StandalonePlayer& player)
    {
        player.audioDeviceIOCallbackWithContext (inPointers.data(), (int) inPointers.size(), outPointers.data(),
                                                 (int) outPointers.size(), numSamples, {});
    }

    int numSamples;
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
};

TEST (StandalonePlayer, EachDeviceInputFeedsItsChannelMissingOnesAndMutedOnesAreSilence)
{
    struct Case
    {
        int deviceInputs;
        bool muted;
    };

    // Main input L/R then sidechain L/R are the processor's channels 0..3.
    for (const auto& c : { Case { 0, false }, Case { 1, false }, Case { 2, false }, Case { 3, false },
                           Case { 4, false }, Case { 6, false }, Case { 4, true } })
    {
        SCOPED_TRACE ("device inputs " + std::to_string (c.deviceInputs) + (c.muted ? ", muted" : ""));

        BusRecorder recorder;
        StandalonePlayer player;
        player.setProcessor (&recorder);
        player.setInputMuted (c.muted);
        player.prepare (48000.0, 64);

        DeviceBuffers device (c.deviceInputs, 2, 64);
        device.play (player);

        for (int channel = 0; channel < BusRecorder::inputChannels; ++channel)
        {
            // With three device inputs, channels 0 to 2 expect 0.1, 0.2 and 0.3, and channel 3
            // expects 0. With six, the last two reach no processor channel. Muting turns all four
            // to 0, sidechain included.
            const float expected = ! c.muted && channel < c.deviceInputs ? (float) (channel + 1) / 10.0f : 0.0f;
            EXPECT_FLOAT_EQ (recorder.last[channel], expected) << "processor input channel " << channel;
        }

        // The recorder plays each sidechain channel doubled on its side.
        EXPECT_FLOAT_EQ (device.out[0][63], 2.0f * recorder.last[2]);
        // Each input is constant over the block, so its final sample, 63, stands for the rest.
        EXPECT_FLOAT_EQ (device.out[1][63], 2.0f * recorder.last[3]);
        // Four channels arrive even when the device has none: missing inputs become silent
        // channels, not a narrower buffer.
        EXPECT_EQ (recorder.channelsSeen.load(), 4);
    }
}

TEST (StandalonePlayer, DeviceOutputsBeyondTheProcessorsAreSilentAndAMissingOneIsNoFault)
{
    // Covers no outputs, fewer than the processor's two, exactly two, and more.
    for (const int deviceOutputs : { 0, 1, 2, 3, 6 })
    {
        SCOPED_TRACE ("device outputs " + std::to_string (deviceOutputs));

        BusRecorder recorder;
        StandalonePlayer player;
        player.setProcessor (&recorder);
        player.setInputMuted (false);
        player.prepare (48000.0, 32);

        DeviceBuffers device (4, deviceOutputs, 32);
        device.play (player);

        for (int channel = 0; channel < deviceOutputs; ++channel)
        {
            // The sidechain channels are device inputs 2 and 3, holding 0.3 and 0.4; doubled by
            // the recorder they give 0.6 and 0.8. Further outputs must be overwritten with 0, not
            // left at their initial 0.777.
            const float expected = channel == 0 ? 0.6f : channel == 1 ? 0.8f : 0.0f;

            for (const float sample : device.out[(size_t) channel])
                ASSERT_FLOAT_EQ (sample, expected) << "device output " << channel;
        }

        // The processor runs the whole block even when the device has nowhere to put some or all
        // of its output.
        EXPECT_EQ (recorder.samplesPlayed.load(), 32);
    }
}

TEST (StandalonePlayer, ALongerBlockThanPreparedIsPlayedInPreparedBlocksEverySampleInPlace)
{
    BusRecorder recorder;
    StandalonePlayer player;
    player.setProcessor (&recorder);
    player.setInputMuted (false);
    player.prepare (48000.0, 64);

    // 200 samples against a prepared 64 cannot go through in one call: full blocks would leave 200
    // - 3 * 64 = 8 samples for a shorter last one.
    DeviceBuffers device (4, 2, 200);

    // A ramp on the left sidechain input gives each sample its own value, so a piece read or
    // written at the wrong offset is noticed. Sample 70 goes in as 0.070 and must come out at
    // index 70 as 0.140.
    for (int s = 0; s < 200; ++s)
        device.in[2][(size_t) s] = (float) s / 1000.0f;

    device.play (player);

    EXPECT_EQ (recorder.oversizedBlocks.load(), 0);
    EXPECT_EQ (recorder.samplesPlayed.load(), 200);

    for (int s = 0; s < 200; ++s)
        ASSERT_FLOAT_EQ (device.out[0][(size_t) s], 2.0f * (float) s / 1000.0f) << "sample " << s;
}

TEST (StandalonePlayer, UnpreparedOrWithoutProcessorItPlaysSilence)
{
    // Declared outside the loop so that it outlives the player that points to it, and so that its
    // count covers both rounds.
    BusRecorder recorder;

    // Each round leaves out one half of the setup: first the processor, then the call to prepare.
    for (const bool withProcessor : { false, true })
    {
        StandalonePlayer player;
        player.setInputMuted (false);

        if (withProcessor)
            player.setProcessor (&recorder); // but never prepared
        else
            player.prepare (48000.0, 64); // nothing to prepare

        DeviceBuffers device (4, 2, 64);
        device.play (player);

        for (const auto& channel : device.out)
            for (const float sample : channel)
                ASSERT_EQ (sample, 0.0f);
    }

    // The silence is the player's own: the recorder was not run at all, not even on silent input.
    EXPECT_EQ (recorder.samplesPlayed.load(), 0);
}

TEST (StandalonePlayer, ItsAudioPathNeitherAllocatesNorLocks)
{
    // The player alone, around a processor that does neither.
    {
        BusRecorder recorder;
        StandalonePlayer player;
        player.setProcessor (&recorder);
        player.setInputMuted (false);
        player.prepare (48000.0, 256);
        // Twice the prepared block, so the splitting of long blocks is measured too.
        DeviceBuffers device (4, 2, 512);
        // Made before counting starts, because building a string from text takes memory that would
        // be counted against the player.
        const juce::String error ("The JACK server has shut down");

        // Counting begins only here, after the setup, which is free to allocate.
        QLM::Test::AllocationCounter::ScopedCount count;

        for (int block = 0; block < 50; ++block)
        {
            // Switches muting on even blocks and off on odd ones, so the setter and both input
            // paths fall within the count.
            player.setInputMuted (block % 2 == 0);
            device.play (player);
        }

        // Reporting an error is held to the same rule as playing, so it comes before the counts
        // are read.
        player.audioDeviceError (error);

        EXPECT_EQ (count.allocations(), 0u);
        EXPECT_EQ (count.locks(), 0u);
    }

    // And around Plovex itself, with its sidechain keyed.
    {
        QLM::PlovexProcessor plovex;
        plovex.setBusesLayout (QLM::Test::layoutOf (2, 2, 2));
        // With this on, device inputs 2 and 3 act as the key, so the sidechain path is part of
        // what is measured.
        plovex.setParameterValue (QLM::Plovex::Parameter::externalSidechain, 1.0f);
        StandalonePlayer player;
        player.setProcessor (&plovex);
        player.setInputMuted (false);
        player.prepare (48000.0, 256);
        DeviceBuffers device (4, 2, 256);

        size_t allocations = 0;

        for (int block = 0; block < 50; ++block)
        {
            // A fresh count for each block, added up outside it, takes in the playing and nothing
            // of the setup.
            QLM::Test::AllocationCounter::ScopedCount count;
            device.play (player);
            allocations += count.allocations();
        }

        EXPECT_EQ (allocations, 0u);
    }
}

TEST (StandalonePlayer, ADeviceErrorFromAnyThreadIsHandedToTheMessageThreadOnce)
{
    StandalonePlayer player;
    EXPECT_TRUE (player.takeDeviceError().isEmpty());

    std::thread device ([&player] { player.audioDeviceError ("The JACK server has shut down (test)"); });
    // Joining first means the report has been made in full before this thread asks for it.
    device.join();

    EXPECT_EQ (player.takeDeviceError(), "The JACK server has shut down (test)");
    // Taking the error also clears it, so a second call finds nothing.
    EXPECT_TRUE (player.takeDeviceError().isEmpty());
}

TEST (BusPorts, PortsAreNamedAfterTheBusesMainBusesFirstOnlyTheirsWired)
{
    struct Case
    {
        int in, out, sidechain;
        std::vector<std::string> inputs, outputs;
        std::vector<bool> inputsOnMainBus;
    };

    // A mono bus gives its bare name to its single port; a stereo bus adds L and R. The third case
    // mixes both. Each list of flags must be as long as its list of input names, since one index
    // reads both.
    const Case cases[] = {
        { 2, 2, 2, { "Input L", "Input R", "Sidechain L", "Sidechain R" }, { "Output L", "Output R" }, { true, true, false, false } },
        { 1, 1, 1, { "Input", "Sidechain" }, { "Output" }, { true, false } },
        { 1, 2, 2, { "Input", "Sidechain L", "Sidechain R" }, { "Output L", "Output R" }, { true, false, false } },
        { 2, 2, 0, { "Input L", "Input R" }, { "Output L", "Output R" }, { true, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("buses " + std::to_string (c.in) + "/" + std::to_string (c.out) + "/" + std::to_string (c.sidechain));

        QLM::PlovexProcessor plovex;
        // Stops here if the layout is refused, since the ports would then describe other buses
        // than the case does.
        ASSERT_TRUE (plovex.setBusesLayout (QLM::Test::layoutOf (c.in, c.out, c.sidechain)));
        const auto ports = QLM::BusPorts::of (plovex);

        // The sizes must match before the loops below index both lists together.
        ASSERT_EQ (ports.inputs.size(), c.inputs.size());
        ASSERT_EQ (ports.outputs.size(), c.outputs.size());

        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            EXPECT_EQ (ports.inputs[i].name.toStdString(), c.inputs[i]);
            EXPECT_EQ (ports.inputs[i].onMainBus, c.inputsOnMainBus[i]) << c.inputs[i];
        }

        for (size_t i = 0; i < c.outputs.size(); ++i)
        {
            EXPECT_EQ (ports.outputs[i].name.toStdString(), c.outputs[i]);
            EXPECT_TRUE (ports.outputs[i].onMainBus);
        }
    }
}
} // namespace
