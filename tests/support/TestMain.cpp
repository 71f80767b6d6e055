#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The processor's parameter state and the editor need JUCE's message manager;
// the test runner's thread is the message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
