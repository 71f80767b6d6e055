#pragma once

#include "StandaloneHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM
{
/** The Standalone program's window: the plug-in's editor under a title bar with an
    "Options" menu ("Audio/MIDI Settings...", "Save current state...", "Load a saved
    state...", "Reset to default state"). It opens where it was last closed (kept on
    screen), and closing it quits the program. An ordinary application window: it
    takes the keyboard only as the window manager gives it, like any other. */
class StandaloneWindow final : public juce::DocumentWindow
{
public:
    StandaloneWindow (StandaloneHolder& holder, juce::PropertySet& settings);
    ~StandaloneWindow() override;

    void closeButtonPressed() override;
    void resized() override;

    /** What the Options menu's items do, by their place in it. */
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };

    juce::PopupMenu createOptionsMenu() const;
    void handleMenuItem (int item);

private:
    void showOptionsMenu();
    void resetToDefaultState();
    void createContent();
    juce::Rectangle<int> initialBounds() const;

    StandaloneHolder& holder;
    juce::PropertySet& settings;
    juce::TextButton optionsButton { "Options" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace QLM
