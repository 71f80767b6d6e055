#pragma once

// The host's window around a plug-in's editor, shared by the hosting tests.

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM::Test
{
/** The host's window: holds the plug-in's editor at its top left and follows its
    size. Without style flags it is a bare window at the screen's top left; with a
    title bar it is a window a window manager frames and places, as a DAW's plug-in
    window is. */
struct HostFrame : juce::Component
{
    explicit HostFrame (juce::Component& e, int styleFlags = 0) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        childBoundsChanged (&editor);
        setTopLeftPosition (0, 0);
        addToDesktop (styleFlags);
        setVisible (true);
    }

    ~HostFrame() override { removeChildComponent (&editor); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight()); }

    juce::Component& editor;
};
} // namespace QLM::Test
