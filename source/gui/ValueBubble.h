#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM
{
/** A small read-out beside a knob while it is turned: the value in its parameter's
    text, in the maker's typeface and the faceplate's colours. It takes no clicks and
    goes half a second after the last time it was shown. */
class ValueBubble : public juce::Component, private juce::Timer
{
public:
    ValueBubble();
    ~ValueBubble() override;

    /** Shows `text` beside `control` (both in the parent's coordinates): below it, else
        above, right or left, whichever first stays inside `area` and clear of every
        rectangle of `keepClear`. */
    void show (const juce::String& text, juce::Rectangle<int> control, juce::Rectangle<int> area,
               const juce::Array<juce::Rectangle<int>>& keepClear);

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    static constexpr int lingerMs = 500;
    static constexpr int height = 22;
    static constexpr float fontHeight = 15.0f;

private:
    void timerCallback() override;

    juce::String text;
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBubble)
};
} // namespace QLM
