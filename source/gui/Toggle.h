#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QLM
{
/** An on/off switch drawn from a two-frame film strip. A click flips it (the
    framework toggle button's behaviour); a radio group, when set, keeps at most one
    toggle of the group on. The picture may hold several strips side by side, of
    which one column is drawn. */
class Toggle : public juce::ToggleButton
{
public:
    /** resourceName: a product picture ("Power_png"); bounds: where the toggle sits.
        The flag is kept for products that need it; Plovex gives it no meaning. */
    Toggle (const juce::String& resourceName, juce::Rectangle<int> bounds, bool flag = false);
    ~Toggle() override;

    void setNumColumns (int count);
    void setColumn (int index);

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The picture area drawn in the current state. */
    juce::Rectangle<int> getSourceArea() const;

    /** Swaps which frame shows the on state: the top frame is drawn while off. */
    bool invertFrames = false;
    std::function<void()> onDoubleClick;
    juce::Image picture;
    int frameWidth = 0;
    int frameHeight = 0;
    int numColumns = 1;
    int column = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace QLM
