#pragma once

// The views of Plovex's window that the manual shows, taken from the screen while a
// host runs the built VST3: the window playing, the about panel, the settings menu,
// the bottom bar with B in use and its preset menu, the knob's read-out and the
// typed-value field, and the bottom bar at "XL". The screenshot tool saves them for
// the manual; a hosting test walks the same way and checks each view.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace QLM::Test
{
/** What the walk asks of its host. */
struct ViewsHost
{
    virtual ~ViewsHost() = default;
    virtual juce::AudioPluginInstance& plugin() = 0;
    /** Opens the window at a size ("xl"; nullptr for the user's default) at the
        screen's top left, and returns once it has drawn itself. */
    virtual void open (const char* size) = 0;
    virtual void close() = 0;
    /** Runs the host until the condition holds or the deadline passes. */
    virtual bool settleUntil (const std::function<bool()>& condition) = 0;
};

/** Called with each view: its picture and the file name the manual knows it by. */
using ViewTaken = std::function<void (const juce::Image& picture, const char* fileName)>;
/** Called with each thing a view must show: whether it does, and what it is. */
using ViewCheck = std::function<void (bool shown, const char* what)>;

/** Walks through the views; returns false where one could not be reached at all. */
bool walkTheManualsViews (ViewsHost& host, const ViewTaken& taken, const ViewCheck& check);
} // namespace QLM::Test
