/*
 * Stacks a mute switch above the framework's device selector and keeps the panel as tall as the
 * two need. When the selector changes its own height, childBoundsChanged() resizes the panel,
 * which leads back through resized().
 */
#include "AudioSettingsPanel.h"

namespace QLM
{
AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& deviceManager, int maxInputChannels,
                                        int maxOutputChannels, juce::Value& muteInput)
    : selector (deviceManager, 0, maxInputChannels, 0, maxOutputChannels,
                false, false, true, false)
{
    setOpaque (true);

    muteButton.setClickingTogglesState (true);
    // Shares the caller's value instead of copying it, so a change on either side shows on the
    // other.
    muteButton.getToggleStateValue().referTo (muteInput);

    addAndMakeVisible (selector);
    addAndMakeVisible (muteButton);
    addAndMakeVisible (muteLabel);
    muteLabel.attachToComponent (&muteButton, true);
}

void AudioSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

int AudioSettingsPanel::muteRowHeight() const
{
    // An item height of 24 gives 36: half an item of space, then the button.
    const int itemHeight = selector.getItemHeight();
    return itemHeight + itemHeight / 2;
}

void AudioSettingsPanel::resized()
{
    // Moving the selector below calls childBoundsChanged(); the flag stops that from resizing the
    // panel again from inside its own layout.
    const juce::ScopedValueSetter<bool> resizing (isResizing, true);

    auto area = getLocalBounds();
    const int itemHeight = selector.getItemHeight();
    const auto row = area.removeFromTop (itemHeight);

    muteButton.setBounds (row.proportionOfWidth (0.35f), itemHeight / 2, row.proportionOfWidth (0.60f), itemHeight);
    area.removeFromTop (itemHeight / 2);
    selector.setBounds (area);
}

void AudioSettingsPanel::childBoundsChanged (juce::Component* child)
{
    if (! isResizing && child == &selector)
        setToRecommendedSize();
}

void AudioSettingsPanel::setToRecommendedSize()
{
    setSize (getWidth(), selector.getHeight() + muteRowHeight());
}
} // namespace QLM
