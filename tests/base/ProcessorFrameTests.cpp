/*
 * Pins down what a host sees of the plug-in's processor: its fixed answers, accepted bus layouts,
 * latency, bypass, MIDI handling and behaviour on the audio thread. Tests of sound and layouts use
 * the real PlovexProcessor; those that ask what reaches the engine use RecordingProcessor, whose
 * engine counts blocks and records parameter changes. With the default layout a buffer has four
 * channels, the stereo main input followed by the stereo sidechain.
 */
#include "product/PlovexParameters.h"
#include "support/AllocationCounter.h"
#include "support/BusLayouts.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using QLM::PlovexProcessor;
using QLM::Test::layoutOf;
using QLM::Test::RecordingProcessor;
using QLM::Test::setOf;

namespace
{
// Feeds an impulse at sample 0 and expects it unchanged at sample 32, with silence everywhere
// else. The two main channels carry opposite signs, so swapped or mixed channels would show. The
// processor must be freshly prepared, and the block of 64 is long enough for the impulse to come
// out within it.
template <typename Sample>
void expectImpulseAt32 (juce::AudioProcessor& processor, bool bypassed)
{
    juce::AudioBuffer<Sample> buffer (4, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 0, (Sample) 1);
    buffer.setSample (1, 0, (Sample) -1);

    if (bypassed)
        processor.processBlockBypassed (buffer, midi);
    else
        processor.processBlock (buffer, midi);

    for (int s = 0; s < 64; ++s)
    {
        EXPECT_EQ (buffer.getSample (0, s), s == 32 ? (Sample) 1 : (Sample) 0) << "sample " << s;
        EXPECT_EQ (buffer.getSample (1, s), s == 32 ? (Sample) -1 : (Sample) 0) << "sample " << s;
    }
}
} // namespace

TEST (ProcessorFrame, FixedAnswers)
{
    PlovexProcessor p;
    EXPECT_EQ (p.getName(), "Plovex");
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    // With no bypass parameter, a host's bypass arrives through processBlockBypassed, which is why
    // the tests below call that directly.
    EXPECT_EQ (p.getBypassParameter(), nullptr);

    // Asserted, not just expected: the lines below dereference buses that would not exist if the
    // counts were wrong.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (p.getBus (true, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 1)->isEnabledByDefault());
    EXPECT_EQ (p.parameterState.state.getType().toString(), "OK");
}

TEST (ProcessorFrame, BusRuleAcceptsMonoAndStereoOnEveryBus)
{
    PlovexProcessor p;
    struct Case { int in, out, sidechain; bool accepted; };
    // Main input and output must each have one or two channels, in any combination. The sidechain
    // may also have none, and its width need not match the main input's.
    const Case cases[] = {
        { 1, 1, 0, true }, { 1, 2, 0, true }, { 2, 1, 0, true }, { 2, 2, 0, true },
        { 1, 1, 1, true }, { 2, 2, 1, true }, { 1, 2, 2, true }, { 2, 2, 2, true },
        { 0, 2, 2, false }, { 2, 0, 2, false }, { 3, 2, 0, false }, { 2, 3, 0, false },
        { 2, 2, 3, false }, { 6, 6, 0, false }, { 2, 2, 6, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out, c.sidechain)), c.accepted)
            << c.in << " in, " << c.out << " out, " << c.sidechain << " sidechain";

    // Here the list of input buses itself is empty, unlike the cases above with a main input of
    // zero channels; it has to be refused as well.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (noInput));
}

TEST (ProcessorFrame, ReportsThirtyTwoSamplesOfLatencyAtEveryRate)
{
    PlovexProcessor p;
    // The latency must already be right before the first preparation.
    EXPECT_EQ (p.dsp->latency, 32);

    // The latency is fixed in samples, not in time: 32 samples are about 0.73 ms at 44.1 kHz and
    // 0.17 ms at 192 kHz.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), 32) << rate;
        EXPECT_EQ (p.dsp->latency, 32) << rate;
    }
}

TEST (ProcessorFrame, PreparationPassesTotalChannelCounts)
{
    RecordingProcessor p;
    p.processor->prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.engine->numInputChannels, 4) << "main input plus sidechain";
    EXPECT_EQ (p.engine->numOutputChannels, 2);
    EXPECT_EQ (p.processor->lastNumInputChannels.load(), 4);
    EXPECT_EQ (p.processor->lastBlockSize.load(), 256);
    EXPECT_EQ (p.processor->lastSampleRate.load(), 96000.0);

    // The engine learns its channel counts on preparation, so the processor is prepared again
    // after the bus is switched off; the count then drops from 4 to 2.
    p.processor->getBus (true, 1)->enable (false);
    p.processor->prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.engine->numInputChannels, 2) << "a disabled sidechain brings no key channels";
}

TEST (ProcessorFrame, BypassDelaysEveryChannelByTheLatency)
{
    PlovexProcessor p;
    p.prepareToPlay (48000.0, 64);
    expectImpulseAt32<float> (p, true);

    // Prepared again so that the double-precision pass starts afresh and does not lean on the
    // float one.
    p.prepareToPlay (48000.0, 64);
    expectImpulseAt32<double> (p, true);
}

TEST (ProcessorFrame, ProcessingAndBypassShareOneDryDelay)
{
    // With the engine's dry path delayed by the latency, an impulse fed while bypassed
    // comes out on time in the following processed block.
    PlovexProcessor p;
    // One channel in, one out and no sidechain, so a single-channel buffer matches the layout.
    p.setBusesLayout (layoutOf (1, 1, 0));
    p.parameterState.getParameter (QLM::Plovex::Parameter::IDS[QLM::Plovex::Parameter::power])->setValueNotifyingHost (0.0f); // Power off: the delayed input
    p.prepareToPlay (48000.0, 16);

    juce::AudioBuffer<float> buffer (1, 16);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);  // delivers Power off
    p.prepareToPlay (48000.0, 16); // same settings: settles the controls, clears the history

    buffer.clear();
    // The latency is twice the block length, so the impulse cannot leave within the bypassed
    // block: it has to travel on through the delay that the processed blocks read.
    buffer.setSample (0, 8, 1.0f);
    p.processBlockBypassed (buffer, midi);

    float peak = 0.0f;
    int where = -1;
    // The bypassed block counts as block 0, so these three cover samples 16 to 63.
    for (int block = 1; block <= 3; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        // Finds the largest sample and its place; `where` stays at -1 if nothing but silence comes
        // out.
        for (int s = 0; s < 16; ++s)
            if (std::abs (buffer.getSample (0, s)) > peak)
            {
                peak = std::abs (buffer.getSample (0, s));
                where = block * 16 + s;
            }
    }
    // Sample 8 plus the latency of 32 gives 40, which is sample 8 of block 2.
    EXPECT_EQ (where, 40);
    EXPECT_NEAR (peak, 1.0f, 1.0e-6f);
}

TEST (ProcessorFrame, BypassWithoutLatencyClearsOnlyChannelsBeyondTheMainInput)
{
    // The argument gives an engine without latency, so bypass has nothing to delay.
    RecordingProcessor p (0);
    ASSERT_TRUE (p.processor->setBusesLayout (layoutOf (1, 2, 0)));
    p.processor->prepareToPlay (48000.0, 8);
    EXPECT_EQ (p.processor->getLatencySamples(), 0);

    juce::AudioBuffer<float> buffer (2, 8);
    // Both channels are filled, so the output-only channel holds stale data that bypass has to
    // clear.
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 8; ++s)
            buffer.setSample (c, s, 0.5f);

    juce::MidiBuffer midi;
    p.processor->processBlockBypassed (buffer, midi);

    // The engine is not called at all: channel 0 passes through in place and channel 1, which has
    // no main input behind it, is cleared.
    EXPECT_EQ (p.engine->bypassedBlocks, 0);
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (buffer.getSample (0, s), 0.5f);
        EXPECT_EQ (buffer.getSample (1, s), 0.0f);
    }
}

TEST (ProcessorFrame, BypassedBlocksNeitherDeliverParametersNorWriteMeters)
{
    RecordingProcessor p;
    p.processor->prepareToPlay (48000.0, 64);
    // Changed before the bypassed block, so the change is waiting while that block runs and must
    // still be waiting after it.
    p.parameter ("Mix").setValueNotifyingHost (0.5f);
    p.engine->hostMeterValue = 0.75;

    juce::AudioBuffer<float> buffer (4, 64);
    juce::MidiBuffer midi;
    p.processor->processBlockBypassed (buffer, midi);
    EXPECT_TRUE (p.engine->changes.empty());
    EXPECT_EQ (p.parameter ("Gain Reduction").getValue(), 0.0f);
    EXPECT_TRUE (p.processor->ignoreProgramChange.load());

    // The first processed block delivers the waiting change, once, and only now passes the
    // engine's meter value on to the parameter.
    p.processor->processBlock (buffer, midi);
    ASSERT_EQ (p.engine->changes.size(), 1u);
    EXPECT_EQ (p.engine->changes[0].first, 11);
    EXPECT_FLOAT_EQ (p.parameter ("Gain Reduction").getValue(), 0.75f);
}

TEST (ProcessorFrame, FloatAndDoubleBlocksReachTheirEngineEntryPoints)
{
    RecordingProcessor p;
    p.processor->prepareToPlay (48000.0, 64);
    // The numbers of blocks differ, so float and double calls sent to the wrong entry point would
    // show in the counts.
    p.processBlocks<float> (2);
    p.processBlocks<double> (3);
    EXPECT_EQ (p.engine->floatBlocks, 2);
    EXPECT_EQ (p.engine->doubleBlocks, 3);
}

TEST (ProcessorFrame, MidiPassesUntouched)
{
    PlovexProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (4, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 99), 40);

    // Both paths must leave the events in the buffer, although the processor reports that it
    // neither accepts nor produces MIDI.
    p.processBlock (buffer, midi);
    p.processBlockBypassed (buffer, midi);

    EXPECT_EQ (midi.getNumEvents(), 2);
    EXPECT_EQ (midi.getFirstEventTime(), 3);
    EXPECT_EQ (midi.getLastEventTime(), 40);
}

TEST (ProcessorFrame, BlockProcessingNeitherAllocatesNorLocksInTheFrame)
{
    PlovexProcessor p;
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> floats (4, 256);
    juce::AudioBuffer<double> doubles (4, 256);
    juce::MidiBuffer midi;
    floats.clear();
    doubles.clear();

    auto& attack = *p.parameterState.getParameter ("Attack");
    auto& ratio = *p.parameterState.getParameter ("Ratio");
    // Run before counting starts, so work done only once after preparation is not counted.
    p.processBlock (floats, midi); // first block after preparation

    size_t allocations = 0, locks = 0;
    for (int block = 0; block < 50; ++block)
    {
        // Parameter changes come from the host between blocks, outside the count.
        attack.setValueNotifyingHost ((float) block / 50.0f);
        // Steps through 0, 0.2, 0.4, 0.6, 0.8 and 1, then starts over.
        ratio.setValueNotifyingHost ((float) (block % 6) / 5.0f);
        // Forces a full parameter update in every tenth round, five times in all, so that path is
        // counted too.
        p.forceParameterUpdate = block % 10 == 0;

        // Starts counting here, after the parameter changes, and ends with the round.
        QLM::Test::AllocationCounter::ScopedCount count;
        p.processBlock (floats, midi);
        p.processBlock (doubles, midi);
        p.processBlockBypassed (floats, midi);
        p.processBlockBypassed (doubles, midi);
        allocations += count.allocations();
        // Each round has two processed blocks with three locks each, so 50 rounds come to 300
        // where locks can be counted; elsewhere 0 is expected.
        locks += count.locks();
    }

    EXPECT_EQ (allocations, 0u);

    // The only locks are the framework's own uncontended listener locks, taken while it
    // tells the host about the gain-reduction meter: gesture begin, value and gesture
    // end, once per processed block. The frame and the engine take none, and bypassed
    // blocks take none at all.
    EXPECT_EQ (locks, QLM::Test::AllocationCounter::countsLocks ? 50u * 2u * 3u : 0u);
}

TEST (ProcessorFrame, ABufferSmallerThanThePreparedLayoutIsLeftAlone)
{
    // A host that hands over fewer channels than it prepared for must not make the
    // engine read channel pointers the buffer does not have.
    RecordingProcessor p;
    p.processor->prepareToPlay (48000.0, 64); // four inputs: main and sidechain

    juce::AudioBuffer<float> twoChannels (2, 64);
    twoChannels.clear();
    juce::MidiBuffer midi;
    // Two channels against the four prepared: both calls must return without reaching the engine,
    // so its counts stay at 0.
    p.processor->processBlock (twoChannels, midi);
    p.processor->processBlockBypassed (twoChannels, midi);

    EXPECT_EQ (p.engine->floatBlocks, 0);
    EXPECT_EQ (p.engine->bypassedBlocks, 0);
}
