#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QLM
{
/** The window's rotary control: the framework slider drawn from a film strip of
    pre-rendered knob pictures, one frame per position. Dragging, the parameter
    binding and the double-click reset are the slider's and its attachment's; the
    drag style and distance come from the user settings. The right mouse button
    drags like the left one and also runs two callbacks, with which the product
    couples its gain knobs. */
class Knob : public juce::Slider
{
public:
    /** resourceName: a product picture ("KnobInput_png"); frameCount: frames stacked
        vertically; bounds: where the knob sits and the size its frames are drawn at.
        The flag is kept for products that need it; Plovex gives it no meaning. */
    Knob (const juce::String& resourceName, int frameCount, juce::Rectangle<int> bounds, bool flag = false);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    /** The film-strip frame the current value shows: frames are spread evenly over
        the range and a value between two frames shows the lower one. */
    int getFrameIndex() const;

    std::function<void()> onRightButtonDown;
    std::function<void()> onRightButtonUp;

    juce::Rectangle<int> drawSize;
    int snapEnabled = 0;
    juce::Array<double> snapTargets;
    juce::Array<double> snapThresholds;
    juce::Image filmStrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int numColumns = 1;
    int column = 0;
    juce::String caption;
   #if JUCE_MAJOR_VERSION >= 8
    juce::Font captionFont { juce::FontOptions() };
   #else
    juce::Font captionFont;
   #endif
    juce::Colour captionColour { 0x00000000 };
    juce::Point<int> captionOffset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace QLM
