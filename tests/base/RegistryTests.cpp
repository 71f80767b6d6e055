/*
 * Drives a processor through RecordingProcessor and checks three things: what the host sees of its
 * parameters, which values reach the engine, and when. A test sets values as the host would, runs
 * blocks, then reads the list of index and value pairs in the engine's `changes`. That list grows
 * until a test clears it, so each count covers everything since the start or the last clear. The
 * tests of sending call prepareToPlay before the first block, and several depend on that first
 * preparation behaving differently from later ones.
 */
#include "product/PlovexParameters.h"
#include "support/BusLayouts.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using QLM::Test::RecordingProcessor;

namespace
{
/** Counts gestures and values the host would see for one parameter. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override
    {
        ++values;
        last = value;
    }
    // The conditional picks one of the two counters itself, not a copy, so the increment lands on
    // the member.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int values = 0, begins = 0, ends = 0;
    float last = -1.0f;
};

} // namespace

TEST (Registry, RegistersTwelveEngineParametersInOrderAndOneHostMeter)
{
    RecordingProcessor p;
    ASSERT_EQ (p.processor->numParameters, 12);
    ASSERT_EQ (p.processor->numHostMeters, 1);
    EXPECT_EQ (p.processor->hostMeterIds[0], "Gain Reduction");

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (p.processor->parameterIds[i], QLM::Plovex::Parameter::IDS[i]);

    const auto& all = p.processor->getParameters();
    ASSERT_EQ (all.size(), 13);
    EXPECT_EQ (all[0]->getName (64), "Gain Reduction") << "the meter is registered first";
    EXPECT_EQ (all[0]->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);

    // The host's list is one longer than the registry because the meter sits at 0, so host index i
    // matches IDS[i - 1]. The two gains are therefore 7 and 8 here but 6 and 7 in the registry.
    for (int i = 1; i < 13; ++i)
    {
        // The host's list holds base-class pointers, and the ID and range functions need the
        // ranged type. The assertion after the cast stops the test before a null pointer is used.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), QLM::Plovex::Parameter::IDS[i - 1]);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->isMetaParameter(), i == 7 || i == 8) << "only the two gains are meta";
        EXPECT_TRUE (parameter->getLabel().isEmpty());
    }
}

TEST (Registry, DefaultsAndTextsAsTheHostSeesThem)
{
    RecordingProcessor p;
    struct Case { const char* id; float plain; const char* text; };
    // The middle column is the plain value, not the normalised one. For a choice it is the index:
    // Ratio has six steps, so index 1, shown as "4:1", is 1/5 = 0.2 to the host, and index 5 is
    // "All".
    const Case cases[] = { { "Power", 1, "On" }, { "Link", 1, "On" }, { "External Sidechain", 0, "Off" },
                           { "Auto Fast", 0, "Off" }, { "Ratio", 1, "4:1" }, { "Meter Mode", 1, "GR" },
                           { "Input gain", 0.555f, "-24." }, { "Output Gain", 0.555f, "-24." }, { "Attack", 0.5f, "4." },
                           { "Release", 0.5f, "4." }, { "Sidechain Highpass", 0, "7.5" }, { "Mix", 1, "100." } };

    for (const auto& c : cases)
    {
        auto& parameter = p.parameter (c.id);
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), c.plain) << c.id;
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.text) << c.id;
    }

    auto& ratio = p.parameter ("Ratio");
    EXPECT_EQ (ratio.getNumSteps(), 6);
    EXPECT_EQ (ratio.getText (ratio.convertTo0to1 (5.0f), 64), "All");
    EXPECT_FLOAT_EQ (p.parameter ("Input gain").getValueForText ("-24.03"), 0.555f);
    EXPECT_EQ (p.processor->parameterState.getParameter ("Input Gain"), nullptr) << "IDs keep their capitals";
}

TEST (Registry, NothingIsSentWhileParametersSitAtTheirDefaults)
{
    RecordingProcessor p;
    p.processor->prepareToPlay (48000.0, 64);
    p.processBlocks (3);
    EXPECT_TRUE (p.engine->changes.empty());
}

TEST (Registry, SmallMovesAccumulateUntilTheyReachTheThreshold)
{
    RecordingProcessor p;
    p.processor->prepareToPlay (48000.0, 64);
    auto& attack = p.parameter ("Attack");

    // A ramp of 0.00004 per block: sent once the distance from the last sent value reaches 0.0001.
    int sends = 0;
    // Before anything is sent, distance is measured from the default of 0.5. Step 2 is 0.00008
    // away and stays quiet; step 3 is 0.00012 away and is sent. The distance then starts again
    // from 0.50012, which puts the next sends at steps 6 and 9.
    for (int step = 1; step <= 10; ++step)
    {
        attack.setValueNotifyingHost (0.5f + 0.00004f * (float) step);
        p.processBlocks (1);
        // The list is not cleared inside the loop, so a larger size means this block sent
        // something.
        const int now = (int) p.engine->changes.size();
        if (now != sends)
        {
            EXPECT_TRUE (step == 3 || step == 6 || step == 9) << "sent at step " << step;
            EXPECT_EQ (p.engine->changes.back().first, 8);
            sends = now;
        }
    }
    EXPECT_EQ (sends, 3);
}

TEST (Registry, ChoiceStepsAreSentAtTheNextBlockAsIndices)
{
    RecordingProcessor p;
    p.processor->prepareToPlay (48000.0, 64);
    auto& ratio = p.parameter ("Ratio");
    // Index 4 of six choices is 4/5 = 0.8 to the host, yet the engine must receive 4.0, the index
    // itself.
    ratio.setValueNotifyingHost (ratio.convertTo0to1 (4.0f));
    p.processBlocks (1);

    ASSERT_EQ (p.engine->changes.size(), 1u);
    EXPECT_EQ (p.engine->changes[0].first, 4);
    EXPECT_EQ (p.engine->changes[0].second, 4.0f);
}

TEST (Registry, PreparationForcesAFullResendOnlyWhenSettingsChange)
{
    struct Case
    {
        const char* what;
        double rate;
        int block;
        int firstMain, firstSidechain; // channels of the buses before and after
        int mainInputs, sidechainInputs;
        bool resend;
    };
    // The last case has two input channels before and after, first 2 + 0 and then 1 + 1, so
    // comparing only the sums would miss the change. The rate one rounding step away differs from
    // 48000 by less than a billionth and must not count as new.
    const Case cases[] = {
        { "same settings", 48000.0, 64, 2, 2, 2, 2, false },
        { "rate within the tolerance", 48000.0 * (1.0 + 1.0e-16), 64, 2, 2, 2, 2, false },
        { "rate one rounding step away", std::nextafter (48000.0, 0.0), 64, 2, 2, 2, 2, false },
        { "new block size", 48000.0, 128, 2, 2, 2, 2, true },
        { "new rate", 44100.0, 64, 2, 2, 2, 2, true },
        { "new channel count", 48000.0, 64, 2, 2, 1, 2, true },
        { "same totals, other roles", 48000.0, 64, 2, 0, 1, 1, true },
    };

    const auto setBuses = [] (juce::AudioProcessor& processor, int main, int sidechain) {
        return processor.setBusesLayout (QLM::Test::layoutOf (main, 2, sidechain));
    };

    for (const auto& c : cases)
    {
        // Each case needs a fresh processor, because the first preparation is the one that never
        // forces a resend.
        RecordingProcessor p;
        ASSERT_TRUE (setBuses (*p.processor, c.firstMain, c.firstSidechain));
        p.processor->prepareToPlay (48000.0, 64);
        EXPECT_FALSE (p.processor->forceParameterUpdate.load()) << "the first preparation never forces";
        // Everything is still at its default, so this block sends nothing. The count checked after
        // the second preparation relies on the list being empty here.
        p.processBlocks (1);

        ASSERT_TRUE (setBuses (*p.processor, c.mainInputs, c.sidechainInputs));
        p.processor->prepareToPlay (c.rate, c.block);
        // The frame re-sends after exactly the preparations that rebuild the engine.
        EXPECT_EQ (p.engine->rebuilt, c.resend) << c.what;
        p.processBlocks (1);
        // A forced resend ignores the threshold: all twelve values go out although none has moved.
        EXPECT_EQ (p.engine->changes.size(), c.resend ? 12u : 0u) << c.what;

        p.engine->changes.clear();
        p.processBlocks (1);
        EXPECT_TRUE (p.engine->changes.empty()) << c.what << ": the flag is cleared after one block";
    }
}

TEST (Registry, HostMeterIsWrittenEveryBlockInsideAGesture)
{
    RecordingProcessor p;
    p.processor->prepareToPlay (48000.0, 64);
    auto& meter = p.parameter ("Gain Reduction");
    HostView host;
    // Listening starts after the preparation, so the counts below cover only the processed blocks.
    meter.addListener (&host);

    p.engine->hostMeterValue = 0.25;
    p.processBlocks (1);
    EXPECT_FLOAT_EQ (meter.getValue(), 0.25f);

    p.processBlocks (2); // unchanged value: still written
    // One write from the first block and two from the next pair, each with its own begin and end.
    EXPECT_EQ (host.values, 3);
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.ends, 3);
    // The view is declared after the processor and so is destroyed first; it must be detached
    // before that.
    meter.removeListener (&host);
}

TEST (Registry, SetParameterValueNotifiesInsideAGesture)
{
    RecordingProcessor p;
    auto& mix = p.parameter ("Mix");
    HostView host;
    mix.addListener (&host);

    p.processor->setParameterValue (QLM::Plovex::Parameter::mix, 0.25f);
    EXPECT_FLOAT_EQ (mix.getValue(), 0.25f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    // `count` is one past the last valid index and -1 is just below the first, so the two calls
    // test both edges of the range check.
    p.processor->setParameterValue (QLM::Plovex::Parameter::count, 0.5f); // outside the registry: ignored
    p.processor->setParameterValue (-1, 0.5f);
    EXPECT_FLOAT_EQ (mix.getValue(), 0.25f);
    mix.removeListener (&host);
}

TEST (Registry, AFirstPreparationAtRateZeroIsFollowedByAFullResend)
{
    // The engine rebuilds at the real rate and forgets every parameter; the frame must
    // re-send them, as it does after any rebuild but the very first.
    RecordingProcessor p;
    // Mix defaults to 1, so this is the single value that differs when the first block runs.
    p.parameter ("Mix").setValueNotifyingHost (0.25f);
    p.processor->prepareToPlay (0.0, 64);
    p.processBlocks (1);
    ASSERT_EQ (p.engine->changes.size(), 1u) << "only the changed value, as after any first preparation";

    // Without this, the one change already recorded would be added to the twelve expected below.
    p.engine->changes.clear();
    p.processor->prepareToPlay (48000.0, 64);
    EXPECT_TRUE (p.engine->rebuilt);
    p.processBlocks (1);
    // Mix is among the twelve even though its value was already sent and has not changed since.
    EXPECT_EQ (p.engine->changes.size(), 12u);
}
