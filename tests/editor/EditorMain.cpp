#include "support/X11Errors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The window tests read and write the user settings file: give this process a home
// of its own before anything asks where the settings live, so the user's own
// settings are never touched. The test runner's thread is the message thread.
int main (int argc, char** argv)
{
    QLM::Test::tolerateX11Errors();

    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    home.getFile().deleteRecursively();
    return result;
}
