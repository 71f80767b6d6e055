/*
 * Stacks the muted-input notice above the plug-in's editor and sizes itself to fit both. A change
 * of the mute value or of the editor's size leads to fitEditor, which sets the size, and resized
 * then places the two parts.
 */
#include "StandaloneContent.h"

namespace QLM
{
StandaloneContent::MutedNotice::MutedNotice (std::function<void()> showSettings)
{
    setOpaque (true);
    text.setColour (juce::Label::textColourId, juce::Colours::black);
    settingsButton.onClick = std::move (showSettings);
    addAndMakeVisible (text);
    addAndMakeVisible (settingsButton);
}

void StandaloneContent::MutedNotice::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.setColour (juce::Colours::darkgoldenrod);
    // Taking the bottom row off `area` draws the border line and leaves the rest for the second
    // fill.
    g.fillRect (area.removeFromBottom (1));
    g.setColour (juce::Colours::lightgoldenrodyellow);
    g.fillRect (area);
}

void StandaloneContent::MutedNotice::resized()
{
    auto area = getLocalBounds().reduced (5);
    settingsButton.setBounds (area.removeFromRight (70));
    text.setBounds (area);
}

//==============================================================================
StandaloneContent::StandaloneContent (juce::AudioProcessor& owner, juce::Value& muteInput,
                                      std::function<void()> showSettings)
    : processor (owner),
      notice (std::move (showSettings)),
      editor (owner.hasEditor() ? owner.createEditorIfNeeded() : new juce::GenericAudioProcessorEditor (owner))
{
    // Shares the caller's value rather than copying it, so a change made elsewhere reaches
    // valueChanged. The listener hears only later changes, hence the first reading here.
    inputMuted.referTo (muteInput);
    inputMuted.addListener (this);
    showingNotice = (bool) inputMuted.getValue();

    addChildComponent (notice);
    notice.setVisible (showingNotice);

    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }

    fitEditor();
}

StandaloneContent::~StandaloneContent()
{
    inputMuted.removeListener (this);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor has to forget its active editor before the editor is deleted.
        processor.editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

void StandaloneContent::valueChanged (juce::Value&)
{
    showingNotice = (bool) inputMuted.getValue();
    notice.setVisible (showingNotice);
    fitEditor();
}

void StandaloneContent::componentMovedOrResized (juce::Component&, bool, bool)
{
    fitEditor();
}

void StandaloneContent::fitEditor()
{
    // Placing the editor notifies componentMovedOrResized, which calls back here; the flag ends
    // that loop.
    if (fitting)
        return;

    const juce::ScopedValueSetter<bool> busy (fitting, true);
    const int top = showingNotice ? noticeHeight : 0;

    // The editor's own size, as it shows on screen (its transform holds its scale).
    const auto shown = editor != nullptr ? getLocalArea (editor.get(), editor->getLocalBounds()) : juce::Rectangle<int>();
    // An editor of 400 by 300 scaled by 1.5 shows as 600 by 450, so the content becomes 600 wide
    // and 450 high plus the notice.
    setSize (juce::jmax (shown.getWidth(), 1), shown.getHeight() + top);
    // setSize does nothing when the size is unchanged, yet the editor may still need moving.
    resized();
}

void StandaloneContent::resized()
{
    auto area = getLocalBounds();
    notice.setBounds (area.removeFromTop (showingNotice ? noticeHeight : 0));

    if (editor != nullptr)
    {
        // A component's position is set before its transform applies, so the wanted point is taken
        // back through it: at scale 2, a top of 30 needs a position of 15.
        const auto position = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
        editor->setTopLeftPosition (position.roundToInt());
    }
}
} // namespace QLM
