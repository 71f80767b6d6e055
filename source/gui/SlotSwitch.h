#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QLM
{
/** A two-position switch drawn from a film strip of two frames (the left position
    lit, then the right). A click on a half chooses that position; the owner is told
    through `onChoose` and shows the position in use with setPosition. */
class SlotSwitch : public juce::Component
{
public:
    SlotSwitch();

    void setImage (juce::Image strip);
    void setPosition (int newPosition);
    int getPosition() const noexcept { return position; }

    /** Called with 0 (left) or 1 (right) when the user clicks a half. */
    std::function<void (int)> onChoose;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    juce::Image picture;
    int position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotSwitch)
};
} // namespace QLM
