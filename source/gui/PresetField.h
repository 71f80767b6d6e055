#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QLM
{
/** The preset's name in the bottom bar: a recessed display with the name lettered
    over it. A click opens the preset menu (the owner's `onClick`). */
class PresetField : public juce::Component
{
public:
    PresetField();

    void setImage (juce::Image display);
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    std::function<void()> onClick;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    juce::Image picture;
    juce::String text;
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetField)
};
} // namespace QLM
