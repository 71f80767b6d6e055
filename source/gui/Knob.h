#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace QLM
{
/** The window's rotary control: the framework slider drawn from a film strip of
    pre-rendered knob pictures, one frame per position. Dragging, the parameter
    binding and the double-click reset are the slider's and its attachment's; the
    drag style and distance come from the user settings. The right mouse button
    drags like the left one and also runs two callbacks, with which the product
    couples its gain knobs.

    For finer work: shift held during a drag moves the knob four times finer (from
    the moment it is pressed, without a jump when it is pressed or released); a
    wheel notch moves the knob one step of its own scale (shift: a quarter step),
    each notch one host gesture; shift-double-click, or a right click that does
    not drag, asks for a typed value. */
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
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    /** The film-strip frame the current value shows: frames are spread evenly over
        the range and a value between two frames shows the lower one. */
    int getFrameIndex() const;

    /** The value as its parameter writes it, with the knob's unit ("-12 dB",
        "4", "120 Hz", "50.0 %"); a point the text ends on is left out. */
    juce::String getValueText();

    /** Sets the value from a typed text through the parameter's own reading rule,
        as one host gesture. A text that does not start with a number is refused:
        the value stays and the result is false. */
    bool setValueFromTypedText (const juce::String& text);

    /** One wheel notch (direction +1 or -1) from `value`: one step of the knob's
        scale on from the grid point nearest the value, a quarter step when fine,
        held inside the range. */
    double stepFrom (double value, int direction, bool fine);

    /** The scale a wheel notch steps on: a monotonic map from the knob's value to
        the scale and back, and the step in scale units. Without maps, the scale is
        the proportion of the knob's travel. */
    struct Scale
    {
        std::function<double (double)> toScale, fromScale;
        double step = 0.01;
    };

    Scale wheelScale;

    /** How much finer a drag or a wheel notch moves while shift is held. */
    static constexpr double fineFactor = 4.0;

    std::function<void()> onRightButtonDown;
    std::function<void()> onRightButtonUp;
    /** Run after every move the user makes: a drag step, a wheel notch, a typed value. */
    std::function<void()> onUserTurn;
    /** Run when the user asks to type a value. */
    std::function<void()> onTypeRequest;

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
    void startedDragging() override;
    void stoppedDragging() override;

    /** The share of the travel a mouse move from `from` to `to` asks for in the
        current drag style; nothing while either point is too near the centre for
        an angle. */
    std::optional<double> travelMoved (juce::Point<float> from, juce::Point<float> to);
    void userTurned();
    /** Hands a press to the framework slider, which starts the drag and its gesture;
        `fine` when shift is held. */
    void pressSlider (const juce::MouseEvent& press, bool fine);

    bool dragInProgress = false;
    bool relativeDrag = false;
    double dragProportion = 0.0;
    juce::Point<float> lastDragPosition;
    float smoothWheel = 0.0f;
    juce::Time lastWheelTime;
    /** A right press not yet handed to the slider: it is still a click. */
    std::optional<juce::MouseEvent> pendingPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace QLM
