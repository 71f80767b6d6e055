/*
 * Runs a text field that opens over a knob, takes the keyboard and closes again on Return, Escape,
 * loss of focus or a press elsewhere. Every one of these ways out goes through cancel, which
 * undoes what open set up; commit differs only in handing the typed text to the knob afterwards.
 * One field can serve many knobs, since open sets the target each time.
 */
#include "ValueEntry.h"

#include "ProductFont.h"

namespace QLM
{
ValueEntry::ValueEntry() : juce::TextEditor ("ValueEntry"), typeface (productTypeface())
{
    setMultiLine (false);
    setJustification (juce::Justification::centred);
    setIndents (4, 4);
    setInputRestrictions (24);
    KeyboardFocus::letTypeInto (*this);

    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1a1b1d));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xfff3e7c4));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xfff0a830));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff1a1b1d));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff5d6066));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xfff0a830));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xfff3e7c4));

    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { cancel(); };
    // Losing focus discards the text; only Return applies it.
    onFocusLost = [this] { cancel(); };
}

ValueEntry::~ValueEntry()
{
    // The desktop holds a plain pointer to this member, so it must be unregistered before the
    // member goes.
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressElsewhere);
}

void ValueEntry::PressElsewhere::mouseDown (const juce::MouseEvent& event)
{
    // The listener also hears presses on the field itself and its child components, which must not
    // close it.
    if (event.originalComponent != &entry && ! entry.isParentOf (event.originalComponent))
        entry.cancel();
}

void ValueEntry::open (Knob& target)
{
    knob = &target;

    setFont (fontOf (typeface, 16.0f));
    setText (target.getValueText(), juce::dontSendNotification);
    applyFontToAllText (fontOf (typeface, 16.0f));
    setBounds (juce::Rectangle<int> (width, height).withCentre (target.getBounds().getCentre()));
    setVisible (true);
    toFront (false);

    // Reopening over another knob without closing first keeps the lease already held instead of
    // taking a second one.
    if (! keyboard.has_value())
        keyboard.emplace();

    grabKeyboardFocus();
    // All of it selected, so that typing replaces it, with the caret at the end: the
    // framework's select-all leaves the caret over the first character (a minus sign).
    setCaretPosition (0);
    moveCaretToEnd (true);
    // Registered with the desktop because presses on other components would not reach this field.
    juce::Desktop::getInstance().addGlobalMouseListener (&pressElsewhere);
}

void ValueEntry::commit()
{
    const auto typed = getText();
    // Text and target are copied first because cancel clears the knob; the pointer is null if the
    // knob has been deleted, and the text is then dropped.
    auto* target = knob.getComponent();

    cancel();

    if (target != nullptr)
        target->setValueFromTypedText (typed);
}

void ValueEntry::cancel()
{
    knob = nullptr;
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressElsewhere);

    // cancel can arrive when the field is already closed, for instance through a late focus loss;
    // focus is then left alone.
    if (isVisible())
    {
        setVisible (false);

        if (auto* parent = getParentComponent())
            parent->unfocusAllComponents();
    }

    // The keyboard goes back to where it was (unless a click has taken it elsewhere).
    keyboard.reset();
}
} // namespace QLM
