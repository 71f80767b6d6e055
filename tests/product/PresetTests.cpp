/*
 * Tests the seven factory programs on a processor whose engine records the parameter changes it
 * receives. The tests cover the preset table, what setCurrentProgram does to the parameters and
 * the engine, and how programs and restored states get along with the link between the two gains.
 * A new processor ignores one program change until a block has been played, so tests that need
 * their first change to count call startPlaying before it.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using QLM::Test::RecordingProcessor;

namespace
{
/** Plays one block so that the one ignored program change after construction is used up. */
void startPlaying (RecordingProcessor& p)
{
    // The block has to come after this first preparation. Without the pair, a test's first
    // setCurrentProgram would be dropped and the program would stay at 0.
    p.processor->prepareToPlay (48000.0, 64);
    p.processBlocks (1);
}
} // namespace

TEST (FactoryPresets, SevenPresetsByName)
{
    RecordingProcessor p;
    const char* const names[] = { "Default", "Smooth", "Loudness", "Density", "Smack", "Drumroom", "Distorted" };

    ASSERT_EQ (p.processor->getNumPrograms(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (p.processor->getProgramName (i), names[i]);
        EXPECT_EQ (p.processor->presets[i].numValues, 12);
        EXPECT_EQ (p.processor->presets[i].values[2], 0.0f) << "External Sidechain is off in every preset";
    }

    // Indices outside the table take the nearer end: 99 reads program 6 and -3 reads program 0.
    EXPECT_EQ (p.processor->getProgramName (99), "Distorted");
    EXPECT_EQ (p.processor->getProgramName (-3), "Default");

    p.processor->changeProgramName (2, "Mine");
    EXPECT_EQ (p.processor->getProgramName (2), "Loudness") << "factory names cannot change";
}

TEST (FactoryPresets, DefaultPresetMatchesTheParameterDefaults)
{
    RecordingProcessor p;
    const auto& preset = p.processor->presets[0];

    // Preset values are stored in the order of parameterIds, so the same k picks a value and the
    // parameter it belongs to.
    for (int k = 0; k < 12; ++k)
    {
        auto& parameter = p.parameter (p.processor->parameterIds[k]);
        EXPECT_FLOAT_EQ (preset.values[k], parameter.getDefaultValue()) << p.processor->parameterIds[k];
    }
}

TEST (FactoryPresets, ProgramThreeSetsDensityAndTheEngineHearsIt)
{
    RecordingProcessor p;
    startPlaying (p);

    p.processor->setCurrentProgram (3);
    EXPECT_EQ (p.processor->getCurrentProgram(), 3);
    EXPECT_EQ (p.parameter ("Auto Fast").getCurrentValueAsText(), "On");
    EXPECT_FLOAT_EQ (p.parameter ("Input gain").getValue(), 0.9f);
    EXPECT_FLOAT_EQ (p.parameter ("Output Gain").getValue(), 0.584226f);
    EXPECT_EQ (p.parameter ("Attack").getCurrentValueAsText(), "1.");

    p.processBlocks (1);
    // Keyed by parameter index, so the order in which the changes arrived does not matter. Index 6
    // carries Input gain and 7 Output Gain; at() throws, and so fails the test, if the engine was
    // never told of a change.
    std::map<int, float> received (p.engine->changes.begin(), p.engine->changes.end());
    EXPECT_EQ (received.at (3), 1.0f);
    EXPECT_FLOAT_EQ (received.at (6), 0.9f);
    EXPECT_FLOAT_EQ (received.at (7), 0.584226f);
    EXPECT_FLOAT_EQ (received.at (8), 0.0f);
    EXPECT_FLOAT_EQ (received.at (9), 0.0f);
    EXPECT_EQ (received.count (11), 0u) << "Mix stays at its default and is not re-sent";
}

TEST (FactoryPresets, PresetsInTheParametersOwnTerms)
{
    RecordingProcessor p;
    startPlaying (p);

    struct Case { int program; const char* ratio; const char* input; const char* output; const char* cutoff; const char* mix; };
    // The texts are cut, not rounded, to four characters: program 2's Output Gain of 0.557065 is
    // just above 5/9, which is -24 dB, and so shows "-23.".
    const Case cases[] = { { 1, "8:1", "-27.", "-17.", "7.5", "100." }, { 2, "8:1", "-17.", "-23.", "7.5", "100." },
                           { 4, "4:1", "-20.", "-20.", "218.", "100." }, { 5, "8:1", "-10.", "-24.", "1000", "15.0" },
                           { 6, "1:1", "0.0", "-44.", "7.5", "100." } };

    for (const auto& c : cases)
    {
        p.processor->setCurrentProgram (c.program);
        EXPECT_EQ (p.parameter ("Ratio").getCurrentValueAsText(), c.ratio) << c.program;
        EXPECT_EQ (p.parameter ("Meter Mode").getCurrentValueAsText(), "GR") << c.program;
        EXPECT_EQ (p.parameter ("Input gain").getCurrentValueAsText(), c.input) << c.program;
        EXPECT_EQ (p.parameter ("Output Gain").getCurrentValueAsText(), c.output) << c.program;
        EXPECT_EQ (p.parameter ("Sidechain Highpass").getCurrentValueAsText(), c.cutoff) << c.program;
        EXPECT_EQ (p.parameter ("Mix").getCurrentValueAsText(), c.mix) << c.program;
    }
}

TEST (FactoryPresets, OutOfRangeProgramNumbersAreClamped)
{
    RecordingProcessor p;
    startPlaying (p);

    // The rows run on one processor, each starting from the program the row before selected: -5 is
    // asked for while program 6 is active, so reaching 0 is a real change.
    const std::pair<int, int> cases[] = { { 7, 6 }, { 100, 6 }, { -5, 0 }, { 0, 0 }, { 4, 4 } };
    for (const auto& [requested, selected] : cases)
    {
        p.processor->setCurrentProgram (requested);
        EXPECT_EQ (p.processor->getCurrentProgram(), selected) << requested;
    }
}

TEST (FactoryPresets, FirstChangeBeforeAnyBlockIsIgnoredThenTheNextWorks)
{
    for (const bool prepared : { false, true })
    {
        // A new processor for each pass, because the ignored change can be used up only once per
        // instance here.
        RecordingProcessor p;
        if (prepared)
            p.processor->prepareToPlay (48000.0, 64);

        // Program 6 sets Input gain to 1.0, well away from the default 0.555, so the value shows
        // whether the change was applied or dropped.
        p.processor->setCurrentProgram (6);
        EXPECT_EQ (p.processor->getCurrentProgram(), 0);
        EXPECT_FLOAT_EQ (p.parameter ("Input gain").getValue(), 0.555f);

        p.processor->setCurrentProgram (6);
        EXPECT_EQ (p.processor->getCurrentProgram(), 6);
        EXPECT_FLOAT_EQ (p.parameter ("Input gain").getValue(), 1.0f);
    }
}

TEST (FactoryPresets, OnlyTheFirstPreparationReArmsTheIgnoredChange)
{
    RecordingProcessor p;
    startPlaying (p);
    p.processor->prepareToPlay (44100.0, 128); // a later preparation
    // No block is played after the second preparation. Had that preparation armed the ignored
    // change again, this call would be dropped and the program would stay at 0.
    p.processor->setCurrentProgram (5);
    EXPECT_EQ (p.processor->getCurrentProgram(), 5);
}

TEST (FactoryPresets, ProgramChangeLeavesTheHostMeterAndTheLinkAlone)
{
    RecordingProcessor p;
    startPlaying (p);
    p.engine->hostMeterValue = 0.4;
    // This block carries the engine's meter value into the "Gain Reduction" parameter, which the
    // program change below must leave at 0.4.
    p.processBlocks (1);

    // The gain link is off but has seen the gains move away from where the program
    // will put them.
    auto& input = p.parameter ("Input gain");
    auto& output = p.parameter ("Output Gain");
    auto& link = *p.processor->gainLink;
    input.setValueNotifyingHost (0.2f);
    output.setValueNotifyingHost (0.9f);

    p.processor->setCurrentProgram (2);
    EXPECT_FLOAT_EQ (p.parameter ("Gain Reduction").getValue(), 0.4f);
    EXPECT_FLOAT_EQ (input.getValue(), 0.673355f);
    EXPECT_FLOAT_EQ (output.getValue(), 0.557065f);
    EXPECT_FALSE (link.enabled) << "a program does not switch the link";

    // Switched on afterwards, the link moves each gain from the program's value of
    // the other: it followed the program while off, and nothing jumps.
    link.enabled = true;
    // The link moves the other gain by the same amount the opposite way: input up 0.1 takes output
    // from 0.557065 to 0.457065. Had the link kept the input's old 0.2, it would see a step of
    // 0.573355 and push the output below 0.
    input.setValueNotifyingHost (0.773355f);
    EXPECT_NEAR (output.getValue(), 0.457065f, 1.0e-6f);
    output.setValueNotifyingHost (0.507065f);
    EXPECT_NEAR (input.getValue(), 0.723355f, 1.0e-6f);
}

TEST (FactoryPresets, ProgramsAndRestoredStatesSetBothGainsExactlyWhileTheLinkIsOn)
{
    // The editor holds the link on (right button on the input knob) while the host
    // changes the program or restores a state: neither gain drags the other.
    RecordingProcessor p;
    startPlaying (p);
    auto& input = p.parameter ("Input gain");
    auto& output = p.parameter ("Output Gain");
    p.processor->gainLink->enabled = true;

    // If the link acted during the change, setting the second gain would drag the first one off
    // the value the program had just given it.
    p.processor->setCurrentProgram (2);
    EXPECT_FLOAT_EQ (input.getValue(), 0.673355f);
    EXPECT_FLOAT_EQ (output.getValue(), 0.557065f);

    juce::MemoryBlock saved;
    p.processor->getStateInformation (saved);
    // Moves both gains away from the saved values, so that the checks after the restore cannot
    // pass on values that were simply left in place.
    p.processor->setCurrentProgram (6);
    p.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (input.getValue(), 0.673355f);
    EXPECT_FLOAT_EQ (output.getValue(), 0.557065f);

    // The link still works afterwards, from the restored values.
    input.setValueNotifyingHost (0.773355f);
    // The step counts from the restored 0.673355, so the output falls by 0.1. Counted from program
    // 6's input of 1.0 it would be a step down of 0.226645, and the output would rise instead.
    EXPECT_NEAR (output.getValue(), 0.457065f, 1.0e-6f);
}
