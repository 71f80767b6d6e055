/*
 * Frames the plug-in's editor with a title bar and an Options button, and keeps the window's
 * position in the settings. Menu choices go to the holder, except the reset, which the window
 * leads because the editor must be gone before the holder replaces its processor. For the same
 * reason the holder has to outlive the window.
 */
#include "StandaloneWindow.h"

#include "StandaloneContent.h"

namespace QLM
{
namespace
{
constexpr const char* windowXKey = "windowX";
constexpr const char* windowYKey = "windowY";
} // namespace

StandaloneWindow::StandaloneWindow (StandaloneHolder& holderToUse, juce::PropertySet& settingsToUse)
    : juce::DocumentWindow (JucePlugin_Name,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      holder (holderToUse),
      settings (settingsToUse)
{
    // The false puts the minimise and close buttons on the right, leaving the left end of the
    // title bar to the Options button.
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    // The menu opens on the press, as a menu bar's does; a key press never opens it.
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.setWantsKeyboardFocus (false);
    optionsButton.onClick = [this] { showOptionsMenu(); };
    // Added to the window itself, not to its content, so the button sits in the title bar and
    // survives a change of content.
    juce::Component::addAndMakeVisible (optionsButton);

    // Goes before initialBounds(), which reads the size the window has taken from its content.
    createContent();
    setResizable (false, false);
    setBounds (initialBounds());
}

StandaloneWindow::~StandaloneWindow()
{
    settings.setValue (windowXKey, getX());
    settings.setValue (windowYKey, getY());
    // Destroys the editor while its processor still exists.
    clearContentComponent();
}

// The true makes the window take the content's size, now and whenever the content resizes itself.
void StandaloneWindow::createContent()
{
    setContentOwned (new StandaloneContent (holder.getProcessor(), holder.getMuteInputValue(),
                                            [this] { holder.showAudioSettings(); }),
                     true);
}

juce::Rectangle<int> StandaloneWindow::initialBounds() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const int width = getWidth(), height = getHeight();
    // Marks a missing coordinate; if either one is missing, the window is centred.
    constexpr int unset = -100;
    const int x = settings.getIntValue (windowXKey, unset);
    const int y = settings.getIntValue (windowYKey, unset);

    if (x != unset && y != unset)
    {
        if (const auto* display = displays.getDisplayForRect ({ x, y, width, height }))
        {
            // Keeps the whole window inside the usable area. With an area from 0 to 1920 and a
            // width of 800, a saved x of 1500 becomes 1120. For a window wider than the area, jmax
            // keeps the upper limit from falling below the lower one, so the left edge stays
            // visible.
            const auto limits = display->userArea;
            return { juce::jlimit (limits.getX(), juce::jmax (limits.getX(), limits.getRight() - width), x),
                     juce::jlimit (limits.getY(), juce::jmax (limits.getY(), limits.getBottom() - height), y),
                     width, height };
        }
    }

    if (const auto* primary = displays.getPrimaryDisplay())
        return juce::Rectangle<int> (width, height).withCentre (primary->userArea.getCentre());

    return { width, height };
}

void StandaloneWindow::closeButtonPressed()
{
    // Saved before quitting, while the processor and the device manager are still there to be
    // read.
    holder.saveState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    // The height follows the title bar: a bar of 26 pixels gives a button of 18.
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

juce::PopupMenu StandaloneWindow::createOptionsMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem (saveState, "Save current state...");
    menu.addItem (loadState, "Load a saved state...");
    menu.addSeparator();
    menu.addItem (resetState, "Reset to default state");
    return menu;
}

void StandaloneWindow::showOptionsMenu()
{
    // The menu answers later, and the window may have been deleted by then; the safe pointer is
    // null in that case.
    juce::Component::SafePointer<StandaloneWindow> window (this);

    createOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                                       [window] (int item) {
                                           if (window != nullptr)
                                               window->handleMenuItem (item);
                                       });
}

void StandaloneWindow::handleMenuItem (int item)
{
    switch (item)
    {
        case audioSettings: holder.showAudioSettings(); break;
        case saveState: holder.askUserToSaveState(); break;
        case loadState: holder.askUserToLoadState(); break;
        case resetState: resetToDefaultState(); break;
        // A menu dismissed without a choice reports 0, which is why the item numbers start at 1.
        default: break;
    }
}

void StandaloneWindow::resetToDefaultState()
{
    // The editor belongs to the processor that goes: it goes first.
    clearContentComponent();
    holder.resetToDefaultState();
    // Built from the holder's new processor, so it must follow the holder's reset.
    createContent();
}
} // namespace QLM
