/*
 * Checks how the link between the two gain parameters passes a move of one on to the other,
 * measured from the last recorded values. Each test gets a new processor, whose link starts
 * disabled with both values at 0.555.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
struct GainLinkFixture : testing::Test
{
    QLM::PlovexProcessor processor;
    juce::RangedAudioParameter& input = *processor.parameterState.getParameter ("Input gain");
    juce::RangedAudioParameter& output = *processor.parameterState.getParameter ("Output Gain");
    QLM::ParameterLink& link = *processor.gainLink;
};

struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}
    int count = 0;
};
} // namespace

TEST_F (GainLinkFixture, CreatedDisabledInOppositeMode)
{
    EXPECT_FALSE (link.enabled);
    EXPECT_FALSE (link.updating);
    EXPECT_EQ (link.linkMode, 2);
    EXPECT_EQ (link.firstId, "Input gain");
    EXPECT_EQ (link.secondId, "Output Gain");
    EXPECT_FLOAT_EQ (link.lastValues[0].load(), 0.555f);
    EXPECT_FLOAT_EQ (link.lastValues[1].load(), 0.555f);
}

TEST_F (GainLinkFixture, DisabledLinkMovesOnlyTheParameterConcerned)
{
    input.setValueNotifyingHost (0.7f);
    EXPECT_FLOAT_EQ (output.getValue(), 0.555f);
    EXPECT_FLOAT_EQ (link.lastValues[0].load(), 0.7f) << "movements are recorded while disabled";

    // The step is taken from the recorded 0.7: input rises by 0.05, so output falls from 0.555 to
    // 0.505. Counted from 0.555, the step would have been 0.195.
    link.enabled = true;
    input.setValueNotifyingHost (0.75f);
    EXPECT_NEAR (output.getValue(), 0.505f, 1.0e-6f) << "enabling never makes the partner jump";
}

TEST_F (GainLinkFixture, EnabledLinkMovesThePartnerTheOtherWayInBothDirections)
{
    input.setValueNotifyingHost (0.5f);
    link.enabled = true;

    input.setValueNotifyingHost (0.6f);
    EXPECT_NEAR (output.getValue(), 0.455f, 1.0e-6f);

    // Output falls by 0.1 from 0.455, so input rises from 0.6 to 0.7.
    output.setValueNotifyingHost (0.355f);
    EXPECT_NEAR (input.getValue(), 0.7f, 1.0e-6f);
    EXPECT_FALSE (link.updating);
}

TEST_F (GainLinkFixture, PartnerIsClampedAndDoesNotReturnWhereItStarted)
{
    output.setValueNotifyingHost (0.0f);
    input.setValueNotifyingHost (0.5f);
    link.enabled = true;

    // Output would have to fall by 0.3 but is already at 0, so that movement is lost. The way back
    // then counts in full and lifts output to 0.3.
    input.setValueNotifyingHost (0.8f);
    EXPECT_FLOAT_EQ (output.getValue(), 0.0f);

    input.setValueNotifyingHost (0.5f);
    EXPECT_NEAR (output.getValue(), 0.3f, 1.0e-6f);
}

TEST_F (GainLinkFixture, PartnerIsUpdatedOncePerMove)
{
    NotificationCounter inputSeen, outputSeen;
    input.addListener (&inputSeen);
    output.addListener (&outputSeen);
    link.enabled = true;

    input.setValueNotifyingHost (0.6f);
    // A second notification here would mean that the partner's move had come back to its source.
    EXPECT_EQ (inputSeen.count, 1);
    EXPECT_EQ (outputSeen.count, 1);

    // The counters are local and die before the processor, so they must be taken off first.
    input.removeListener (&inputSeen);
    output.removeListener (&outputSeen);
}

TEST_F (GainLinkFixture, SameDirectionAndCopyModes)
{
    link.enabled = true;
    link.linkMode = 1;
    // Mode 1 adds the same step: both go from 0.555 up by 0.1.
    input.setValueNotifyingHost (0.655f);
    EXPECT_NEAR (output.getValue(), 0.655f, 1.0e-6f);

    link.linkMode = 0;
    input.setValueNotifyingHost (0.2f);
    EXPECT_FLOAT_EQ (output.getValue(), 0.2f);
}
