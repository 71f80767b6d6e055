#pragma once

#include "KeyboardFocus.h"
#include "Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace QLM
{
/** A small text field over a knob for typing its value. Enter applies the text
    through the parameter's own reading rule (a text that is not a number leaves the
    value as it was); Escape, or a click elsewhere, closes it without a change. */
class ValueEntry : public juce::TextEditor
{
public:
    ValueEntry();
    ~ValueEntry() override;

    /** Opens over `knob` (a sibling of this field) with the knob's value selected,
        and takes the keyboard from the host until it closes. */
    void open (Knob& knob);
    void cancel();

    Knob* getKnob() const noexcept { return knob.getComponent(); }

    static constexpr int width = 96;
    static constexpr int height = 26;

private:
    /** While the field is open: a press anywhere else closes it. */
    struct PressElsewhere : juce::MouseListener
    {
        explicit PressElsewhere (ValueEntry& e) : entry (e) {}
        void mouseDown (const juce::MouseEvent& event) override;
        ValueEntry& entry;
    };

    void commit();

    PressElsewhere pressElsewhere { *this };
    juce::Component::SafePointer<Knob> knob;
    juce::Typeface::Ptr typeface;
    /** The keyboard, borrowed from the host while the field is open. */
    std::optional<KeyboardFocus::Lease> keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntry)
};
} // namespace QLM
